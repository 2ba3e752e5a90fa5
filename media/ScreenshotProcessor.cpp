/*
 * Turns what the camera rendered into encoded bytes once SaveImage is set. OnCameraRendered calls
 * CaptureAndEncode, stores the bytes and hands them to the receivers. A camera over the whole
 * screen is read as it is; a smaller one goes through Capture, which sets its pixels into a
 * screen-sized picture.
 */
#include "media/ScreenshotProcessor.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"

using namespace engine;

namespace {
PixelRect AreaOf(const Camera* cam) {
    return cam ? cam->PixelArea() : PixelRect{0, 0, Screen::Width(), Screen::Height()};
}
bool Covers(const PixelRect& a) {
    return a.x == 0 && a.y == 0 && a.width == Screen::Width() && a.height == Screen::Height();
}
}  // namespace

Image ScreenshotProcessor::Capture() const {
    const int sw = Screen::Width(), sh = Screen::Height();
    const PixelRect area = AreaOf(GetComponent<Camera>());
    Renderer* r = Renderer::Current();
    if (r && Covers(area)) return r->ReadPixels(area);
    Image out(sw, sh, PixelFormat::Rgb8);
    Image pixels = r ? r->ReadPixels(area) : Image{};
    // The camera's pixels go to the picture's lower-left corner; rows count from the top.
    const int rows = std::min(pixels.height, sh), cols = std::min(pixels.width, sw);
    // On a screen 1080 rows high, a camera 540 high has its row 0 copied to row 540 and its last
    // to row 1079; the 3 is the bytes of one Rgb8 pixel.
    for (int y = 0; y < rows; ++y)
        std::memcpy(out.Row(sh - rows + y), pixels.Row(y), std::size_t(cols) * 3);
    return out;
}

bool ScreenshotProcessor::CaptureAndEncode(std::vector<std::uint8_t>& out) const {
    ImageType type = ScreenshotImageType;
    // Checked before anything is read, so a bad type leaves out as it was.
    if (type != ImageType::PNG && type != ImageType::JPG && type != ImageType::EXR) return false;
    auto encode = [&](const ImageView& v) {
        out = type == ImageType::EXR   ? EncodeExr(v)
              : type == ImageType::JPG ? EncodeJpeg(v)
                                       : EncodePng(v);
    };
    const PixelRect area = AreaOf(GetComponent<Camera>());
    Renderer* r = Renderer::Current();
    // A camera over the whole screen is encoded straight from the frame, with no copy.
    if (r && Covers(area)) {
        out.clear();
        r->ViewPixels(area, encode);
        return true;
    }
    Image image = Capture();
    encode(image.View());
    return true;
}

void ScreenshotProcessor::OnCameraRendered() {
    if (!SaveImage) return;
    std::vector<std::uint8_t> bytes;
    if (CaptureAndEncode(bytes))
        _Screenshot = std::move(bytes);
    else
        Log::Error("Unhandled image type!");
    // Over a copy: a receiver may add or remove receivers.
    auto receivers = onFinish;
    for (auto& f : receivers)
        if (f) f(_Screenshot);
    // Cleared last: one request gives one capture, and a receiver that sets it again during its
    // call has that undone here.
    SaveImage = false;
}
