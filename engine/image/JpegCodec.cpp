// JPEG through libjpeg-turbo's compact interface.
#include <turbojpeg.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/image/Image.h"

namespace engine {
namespace {
// One handle of each kind per thread: making one costs more than encoding a small picture.
template <tjhandle (*Make)()>
tjhandle ThreadHandle() {
    // Each `Make` instantiates its own function, hence its own handle per thread, created on the
    // first call and destroyed when the thread ends.
    thread_local struct H {
        // Runs once per thread, so a failed creation stays null for that thread; callers test for
        // it.
        tjhandle h = Make();
        ~H() {
            if (h) tjDestroy(h);
        }
    } handle;
    return handle.h;
}
tjhandle Compressor() {
    return ThreadHandle<tjInitCompress>();
}
tjhandle Decompressor() {
    return ThreadHandle<tjInitDecompress>();
}
}  // namespace

Bytes EncodeJpeg(const ImageView& image, int quality) {
    tjhandle tj = Compressor();
    if (!tj || image.Empty()) {
        Log::Error("JPEG encoding failed: the image is empty.");
        return {};
    }
    // Starting from null lets the library allocate the output, which must then go back through
    // tjFree.
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    // RGBX skips the fourth byte, so alpha is dropped rather than blended.
    int fmt = image.format == PixelFormat::Rgb8    ? TJPF_RGB
              : image.format == PixelFormat::Bgrx8 ? TJPF_BGRX
                                                   : TJPF_RGBX;
    // The stride is passed as the pitch, so padded rows work. Quality is forced into range: 0
    // becomes 1, 250 becomes 100.
    if (tjCompress2(tj, image.data, image.width, int(image.stride), image.height, fmt, &buf, &len,
                    TJSAMP_420, std::clamp(quality, 1, 100), 0) != 0) {
        Log::Error(fmt::format("JPEG encoding failed: {}", tjGetErrorStr2(tj)));
        if (buf) tjFree(buf);
        return {};
    }
    // Copied before tjFree, since a vector cannot adopt the library's buffer.
    Bytes out(buf, buf + len);
    tjFree(buf);
    return out;
}

std::optional<Image> DecodeJpeg(const std::uint8_t* data, std::size_t size) {
    tjhandle tj = Decompressor();
    int w = 0, h = 0, sub = 0, cs = 0;
    if (!tj || tjDecompressHeader3(tj, data, (unsigned long)size, &w, &h, &sub, &cs) != 0 ||
        w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        Log::Error(fmt::format("JPEG decoding failed: {}", tj ? tjGetErrorStr2(tj) : "no decoder"));
        return std::nullopt;
    }
    Image img(w, h, PixelFormat::Rgb8);
    // The library returns nonzero for warnings too, so a truncated JPEG that decodes in part is
    // rejected.
    if (tjDecompress2(tj, data, (unsigned long)size, img.pixels.data(), w, int(img.Stride()), h,
                      TJPF_RGB, 0) != 0) {
        Log::Error(fmt::format("JPEG decoding failed: {}", tjGetErrorStr2(tj)));
        return std::nullopt;
    }
    return img;
}

}  // namespace engine
