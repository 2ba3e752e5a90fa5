#pragma once
// ScreenshotProcessor: on an object with a camera. Setting SaveImage asks for one capture of
// what the camera has just rendered, encoded as PNG, JPG or EXR; the bytes go to every onFinish
// callback in list order.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/image/Image.h"

class ScreenshotProcessor : public engine::Component {
public:
    enum class ImageType : std::int32_t { PNG = 0, JPG = 1, EXR = 2 };

    ImageType ScreenshotImageType = ImageType::PNG;
    bool SaveImage = false;
    std::vector<std::function<void(const std::vector<std::uint8_t>&)>> onFinish;

    const std::vector<std::uint8_t>& Screenshot() const { return _Screenshot; }

    bool WantsCameraRendered() const override { return true; }
    void OnCameraRendered() override;

    // The capture: a screen-sized 24-bit picture holding the camera's pixels from its
    // lower-left corner, encoded by ScreenshotImageType; false (nothing read) for a value
    // outside the three kinds. Public for the benchmarks.
    bool CaptureAndEncode(std::vector<std::uint8_t>& out) const;
    engine::Image Capture() const;

private:
    std::vector<std::uint8_t> _Screenshot;
};
