// EXR through OpenEXR (the desktop's only); its headers are heavy, so they stay in this one file.
#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "engine/core/Log.h"
#include "engine/image/Image.h"

namespace engine {
namespace {

// Converts between 8-bit sRGB pixels and EXR files held wholly in memory. Encoding turns each byte
// into linear light, fills an array of half-float pixels and lets OpenEXR write it through
// MemoryOut, whose bytes become the result. Decoding runs the other way: MemoryIn serves the
// caller's bytes to OpenEXR, and the pixels read are clamped and coded back to sRGB. OpenEXR
// reports failure by throwing, so both entry points catch, log and return an empty result.
class MemoryOut : public Imf::OStream {
public:
    MemoryOut() : Imf::OStream("memory") {}
    void write(const char c[], int n) override {
        // Grows only when the write ends past the current end: after a seek back to 8 in 100
        // bytes, writing 8 replaces bytes 8 to 15 and the size stays 100.
        if (_pos + std::size_t(n) > bytes.size()) bytes.resize(_pos + std::size_t(n));
        std::memcpy(bytes.data() + _pos, c, std::size_t(n));
        _pos += std::size_t(n);
    }
    uint64_t tellp() override { return _pos; }
    void seekp(uint64_t pos) override { _pos = std::size_t(pos); }
    Bytes bytes;

private:
    std::size_t _pos = 0;
};

class MemoryIn : public Imf::IStream {
public:
    MemoryIn(const std::uint8_t* d, std::size_t n) : Imf::IStream("memory"), _d(d), _n(n) {}
    bool read(char c[], int n) override {
        if (_pos + std::size_t(n) > _n) throw std::runtime_error("unexpected end of file");
        std::memcpy(c, _d + _pos, std::size_t(n));
        _pos += std::size_t(n);
        // False means the data is used up, not that this read failed: a read ending exactly at the
        // last byte still filled `c`.
        return _pos < _n;
    }
    uint64_t tellg() override { return _pos; }
    void seekg(uint64_t pos) override { _pos = std::size_t(pos); }

private:
    // Borrowed: the caller's buffer must outlive the stream.
    const std::uint8_t* _d;
    std::size_t _n;
    std::size_t _pos = 0;
};

// sRGB-coded bytes become linear light, as EXR holds it.
float ToLinear(std::uint8_t v) {
    float c = v / 255.0f;
    // The curve is linear near black: byte 10 (0.0392) is divided to about 0.0030, while byte 11
    // (0.0431) already takes the power branch.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
std::uint8_t FromLinear(float c) {
    // EXR can hold light brighter than 1; it ends up as 255.
    c = std::clamp(c, 0.0f, 1.0f);
    float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return std::uint8_t(std::lround(s * 255.0f));
}

}  // namespace

Bytes EncodeExr(const ImageView& image) {
    if (image.Empty()) {
        Log::Error("EXR encoding failed: the image is empty.");
        return {};
    }
    try {
        // A byte has only 256 values, so std::pow runs at most once for each instead of three
        // times per pixel.
        float table[256];
        for (int i = 0; i < 256; ++i) table[i] = ToLinear(std::uint8_t(i));
        Imf::Array2D<Imf::Rgba> px(image.height, image.width);
        const int ch = ChannelsOf(image.format);
        const bool bgr = image.format == PixelFormat::Bgrx8;
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* s = image.Row(y);
            for (int x = 0; x < image.width; ++x, s += ch)
                px[y][x] =
                    Imf::Rgba(table[s[bgr ? 2 : 0]], table[s[1]], table[s[bgr ? 0 : 2]], 1.0f);
        }
        MemoryOut out;
        {
            Imf::Header header(image.width, image.height);
            header.compression() = Imf::ZIP_COMPRESSION;
            // The inner block ends the file's life before `out.bytes` is moved away, because its
            // destructor seeks back and fills in the line offset table.
            Imf::RgbaOutputFile file(out, header, Imf::WRITE_RGB);
            // Strides here count pixels, not bytes.
            file.setFrameBuffer(&px[0][0], 1, std::size_t(image.width));
            file.writePixels(image.height);
        }
        return std::move(out.bytes);
    } catch (const std::exception& e) {
        Log::Error(fmt::format("EXR encoding failed: {}", e.what()));
        return {};
    }
}

std::optional<Image> DecodeExr(const std::uint8_t* data, std::size_t size) {
    try {
        MemoryIn in(data, size);
        Imf::RgbaInputFile file(in);
        auto dw = file.dataWindow();
        // The data window's corners are inclusive: x from 10 to 19 is 10 pixels wide.
        int w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
        if (w <= 0 || h <= 0 || w > 16384 || h > 16384) throw std::runtime_error("bad size");
        Imf::Array2D<Imf::Rgba> px(h, w);
        // OpenEXR addresses a pixel as base + x + y * w in window coordinates, so the base is
        // shifted back. With min (10, 5) and w 4 the shift is 30, and pixel (10, 5) lands on index
        // 10 + 20 - 30 = 0.
        file.setFrameBuffer(&px[0][0] - dw.min.x - dw.min.y * w, 1, std::size_t(w));
        file.readPixels(dw.min.y, dw.max.y);
        Image img(w, h, PixelFormat::Rgb8);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* d = img.Row(y);
            for (int x = 0; x < w; ++x, d += 3) {
                d[0] = FromLinear(px[y][x].r);
                d[1] = FromLinear(px[y][x].g);
                d[2] = FromLinear(px[y][x].b);
            }
        }
        return img;
    } catch (const std::exception& e) {
        Log::Error(fmt::format("EXR decoding failed: {}", e.what()));
        return std::nullopt;
    }
}

}  // namespace engine
