#include "engine/image/Image.h"

namespace engine {

Image Image::Converted(PixelFormat to) const {
    if (to == format) return *this;
    Image out(width, height, to);
    const std::size_t n = std::size_t(width) * height;
    const std::uint8_t* s = pixels.data();
    std::uint8_t* d = out.pixels.data();
    if (to == PixelFormat::Rgb8) {
        for (std::size_t i = 0; i < n; ++i, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    } else {
        for (std::size_t i = 0; i < n; ++i, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    }
    return out;
}

}  // namespace engine
