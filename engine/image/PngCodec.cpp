// PNG through libspng.
#include <spng.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/image/Image.h"

namespace engine {
namespace {
// Lets the early returns below release the context without a call of their own.
struct CtxDeleter {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxDeleter>;
}  // namespace

Bytes EncodePng(const ImageView& image) {
    if (image.Empty()) {
        Log::Error("PNG encoding failed: the image is empty.");
        return {};
    }
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return {};
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Only Rgba8 keeps four channels; other formats are written as three-channel RGB, and the row
    // size below follows from that.
    const bool alpha = image.format == PixelFormat::Rgba8;
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(image.width);
    ihdr.height = std::uint32_t(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx.get(), &ihdr);
    const std::size_t rowBytes = std::size_t(image.width) * (alpha ? 4 : 3);
    int err = 0;
    // The direct call needs rows without gaps, in the channel order PNG stores. An Rgb8 picture
    // 100 pixels wide has 300-byte rows; with a stride of 304 it takes the row path instead.
    if (image.stride == rowBytes && image.format != PixelFormat::Bgrx8) {
        err = spng_encode_image(ctx.get(), image.data, rowBytes * image.height, SPNG_FMT_PNG,
                                SPNG_ENCODE_FINALIZE);
    } else {
        // Row by row: a frame's own layout is turned into RGB one line at a time.
        std::vector<std::uint8_t> row(rowBytes);
        // Passes no pixels: it only starts the encoder, which then expects one spng_encode_row
        // call per row, top to bottom.
        err = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
        for (int y = 0; !err && y < image.height; ++y) {
            ConvertPixelRow(image.Row(y), image.format, row.data(),
                            alpha ? PixelFormat::Rgba8 : PixelFormat::Rgb8, image.width);
            err = spng_encode_row(ctx.get(), row.data(), rowBytes);
        }
        // The last row answers SPNG_EOI rather than 0. With a height of 3, rows 0 and 1 give 0 and
        // row 2 gives SPNG_EOI, which here means success.
        if (err == SPNG_EOI) err = 0;
    }
    if (err) {
        Log::Error(fmt::format("PNG encoding failed: {}", spng_strerror(err)));
        return {};
    }
    std::size_t len = 0;
    // Takes the finished file out of the context. The caller owns the buffer from here on, hence
    // the std::free after the copy.
    void* buf = spng_get_png_buffer(ctx.get(), &len, &err);
    if (!buf || err) {
        Log::Error(fmt::format("PNG encoding failed: {}", spng_strerror(err)));
        return {};
    }
    Bytes out(static_cast<std::uint8_t*>(buf), static_cast<std::uint8_t*>(buf) + len);
    std::free(buf);
    return out;
}

std::optional<Image> DecodePng(const std::uint8_t* data, std::size_t size) {
    Ctx ctx(spng_ctx_new(0));
    if (!ctx) return std::nullopt;
    // Pictures of the interface are small; a corrupt header must not ask for gigabytes.
    spng_set_image_limits(ctx.get(), 16384, 16384);
    // Holds a single chunk, and the chunks kept in memory together, to 64 MiB (67108864 bytes)
    // each.
    spng_set_chunk_limits(ctx.get(), 64u << 20, 64u << 20);
    // The context reads from data in place, so the bytes must stay valid until decoding ends. Each
    // later step runs only while err is 0, so the first failure is the one logged.
    int err = spng_set_png_buffer(ctx.get(), data, size);
    spng_ihdr ihdr{};
    if (!err) err = spng_get_ihdr(ctx.get(), &ihdr);
    std::size_t len = 0;
    if (!err) err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &len);
    if (err) {
        Log::Error(fmt::format("PNG decoding failed: {}", spng_strerror(err)));
        return std::nullopt;
    }
    Image img(int(ihdr.width), int(ihdr.height), PixelFormat::Rgba8);
    // The decoder writes len bytes into pixels, so the two sizes must agree before it runs.
    if (img.pixels.size() != len) {
        Log::Error("PNG decoding failed: unexpected image size.");
        return std::nullopt;
    }
    // Whatever the file's colour type, the output is RGBA. SPNG_DECODE_TRNS turns a tRNS chunk
    // into alpha; without it such pixels would come out opaque.
    err = spng_decode_image(ctx.get(), img.pixels.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (err) {
        Log::Error(fmt::format("PNG decoding failed: {}", spng_strerror(err)));
        return std::nullopt;
    }
    return img;
}

std::optional<Image> LoadPng(const std::string& path) {
    auto bytes = Paths::ReadFile(path);
    if (!bytes) {
        Log::Error(fmt::format("Image '{}' couldn't be read.", path));
        return std::nullopt;
    }
    // Decoding errors are logged inside DecodePng, which doesn't know the path.
    return DecodePng(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
}

}  // namespace engine
