#include "media/ScreenshotProcessor.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"

using namespace engine;

Image ScreenshotProcessor::Capture() const {
    const int sw = Screen::Width(), sh = Screen::Height();
    const Camera* cam = GetComponent<Camera>();
    const PixelRect area = cam ? cam->PixelArea() : PixelRect{0, 0, sw, sh};
    Renderer* r = Renderer::Current();
    if (r && area.x == 0 && area.y == 0 && area.width == sw && area.height == sh)
        return r->ReadPixels(area);  // the common case: nothing to place
    Image out(sw, sh, PixelFormat::Rgb8);
    Image pixels = r ? r->ReadPixels(area) : Image{};
    // The camera's pixels go to the picture's lower-left corner; rows count from the top.
    const int rows = std::min(pixels.height, sh), cols = std::min(pixels.width, sw);
    for (int y = 0; y < rows; ++y)
        std::memcpy(out.Row(sh - rows + y), pixels.Row(y), std::size_t(cols) * 3);
    return out;
}

bool ScreenshotProcessor::Encode(const Image& image, std::vector<std::uint8_t>& out) const {
    switch (ScreenshotImageType) {
        case ImageType::EXR:
            out = EncodeExr(image);
            return true;
        case ImageType::JPG:
            out = EncodeJpeg(image);
            return true;
        case ImageType::PNG:
            out = EncodePng(image);
            return true;
    }
    return false;
}

void ScreenshotProcessor::OnCameraRendered() {
    if (!SaveImage) return;
    Image image = Capture();
    std::vector<std::uint8_t> bytes;
    if (Encode(image, bytes))
        _Screenshot = std::move(bytes);
    else
        Log::Error("Unhandled image type!");
    // Over a copy: a receiver may add or remove receivers.
    auto receivers = onFinish;
    for (auto& f : receivers)
        if (f) f(_Screenshot);
    SaveImage = false;
}
