/*
 * Converts pixels between layouts one row at a time, so source rows may have padding between them
 * while the resulting image is tightly packed.
 */
#include "engine/image/Image.h"

#include <cstring>

namespace engine {
namespace {
// One row from one layout into another; alpha is 255 where the source has none.
void ConvertRow(const std::uint8_t* s, PixelFormat from, std::uint8_t* d, PixelFormat to, int n) {
    // Equal layouts are copied byte for byte, so the unused fourth byte of Bgrx8 is kept as it is.
    if (from == to) {
        std::memcpy(d, s, std::size_t(n) * ChannelsOf(from));
        return;
    }
    const int sc = ChannelsOf(from), dc = ChannelsOf(to);
    const bool swapIn = from == PixelFormat::Bgrx8, swapOut = to == PixelFormat::Bgrx8;
    for (int i = 0; i < n; ++i, s += sc, d += dc) {
        std::uint8_t r = swapIn ? s[2] : s[0], g = s[1], b = swapIn ? s[0] : s[2];
        // The fourth byte of Bgrx8 is not alpha: 10, 20, 30, 0 becomes 30, 20, 10, 255 in Rgba8.
        std::uint8_t a = from == PixelFormat::Rgba8 ? s[3] : 255;
        d[0] = swapOut ? b : r;
        d[1] = g;
        d[2] = swapOut ? r : b;
        if (dc == 4) d[3] = a;
    }
}
}  // namespace

Image Image::From(const ImageView& view, PixelFormat to) {
    // An empty view gives a default image, whose format is Rgba8 whatever was asked for.
    if (view.Empty()) return {};
    Image out(view.width, view.height, to);
    for (int y = 0; y < view.height; ++y)
        ConvertRow(view.Row(y), view.format, out.Row(y), to, view.width);
    return out;
}

Image Image::Converted(PixelFormat to) const {
    if (to == format) return *this;
    return From(View(), to);
}

// Nothing is checked here: both buffers must hold n pixels in their own layout and must not
// overlap.
void ConvertPixelRow(const std::uint8_t* s, PixelFormat from, std::uint8_t* d, PixelFormat to,
                     int n) {
    ConvertRow(s, from, d, to, n);
}

}  // namespace engine
