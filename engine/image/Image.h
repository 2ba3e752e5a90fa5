#pragma once
// Pixel images and the file formats frames are saved in: PNG (read and write), JPEG and EXR
// (write). Rows are stored top row first, tightly packed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Bgrx8 is a drawn frame's own memory layout (blue, green, red, unused), so a capture can
// encode it without a copy.
enum class PixelFormat { Rgb8, Rgba8, Bgrx8 };

constexpr int ChannelsOf(PixelFormat f) {
    return f == PixelFormat::Rgb8 ? 3 : 4;
}

// Pixels someone else owns, rows `stride` bytes apart, top row first.
struct ImageView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    PixelFormat format = PixelFormat::Rgba8;
    bool Empty() const { return !data || width <= 0 || height <= 0; }
    const std::uint8_t* Row(int y) const { return data + std::size_t(y) * stride; }
};

struct Image {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Rgba8;
    std::vector<std::uint8_t> pixels;

    Image() = default;
    Image(int w, int h, PixelFormat f)
        : width(w),
          height(h),
          format(f),
          pixels(std::size_t(w) * h * (f == PixelFormat::Rgb8 ? 3 : 4)) {}

    int Channels() const { return format == PixelFormat::Rgb8 ? 3 : 4; }
    std::size_t Stride() const { return std::size_t(width) * Channels(); }
    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* Row(int y) { return pixels.data() + y * Stride(); }
    const std::uint8_t* Row(int y) const { return pixels.data() + y * Stride(); }
    // The same picture in another layout (alpha dropped, or 255 added).
    Image Converted(PixelFormat to) const;
    ImageView View() const { return {pixels.data(), width, height, Stride(), format}; }
    static Image From(const ImageView& view, PixelFormat to);
};

using Bytes = std::vector<std::uint8_t>;

// n pixels of one row from one layout into another (alpha 255 where the source has none).
void ConvertPixelRow(const std::uint8_t* from, PixelFormat fromFormat, std::uint8_t* to,
                     PixelFormat toFormat, int n);

constexpr int DEFAULT_JPEG_QUALITY = 75;

// Each encoder returns the complete file; on failure it logs the library's message and returns
// no bytes. PNG keeps alpha for Rgba8 and is RGB otherwise.
Bytes EncodePng(const ImageView& image);
Bytes EncodeJpeg(const ImageView& image, int quality = DEFAULT_JPEG_QUALITY);
// Half-float linear RGB (alpha dropped), ZIP-compressed scan lines.
Bytes EncodeExr(const ImageView& image);
inline Bytes EncodePng(const Image& image) {
    return EncodePng(image.View());
}
inline Bytes EncodeJpeg(const Image& image, int quality = DEFAULT_JPEG_QUALITY) {
    return EncodeJpeg(image.View(), quality);
}
inline Bytes EncodeExr(const Image& image) {
    return EncodeExr(image.View());
}

// Any PNG, as 8-bit RGBA; none (and a logged error) when the bytes are not a readable PNG.
std::optional<Image> DecodePng(const std::uint8_t* data, std::size_t size);
inline std::optional<Image> DecodePng(const Bytes& bytes) {
    return DecodePng(bytes.data(), bytes.size());
}
std::optional<Image> LoadPng(const std::string& path);
// Baseline and progressive JPEG as 8-bit RGB (for checking what was written).
std::optional<Image> DecodeJpeg(const std::uint8_t* data, std::size_t size);
inline std::optional<Image> DecodeJpeg(const Bytes& bytes) {
    return DecodeJpeg(bytes.data(), bytes.size());
}
// EXR back to 8-bit sRGB RGB (for checking what was written).
std::optional<Image> DecodeExr(const std::uint8_t* data, std::size_t size);
inline std::optional<Image> DecodeExr(const Bytes& bytes) {
    return DecodeExr(bytes.data(), bytes.size());
}

}  // namespace engine
