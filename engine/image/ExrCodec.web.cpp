// EXR in the browser: OpenEXR is not built for it (a large library for a capture format only
// a developer asks for), so the encoder and decoder refuse as they do on a broken image.
#include "engine/core/Log.h"
#include "engine/image/Image.h"

namespace engine {

Bytes EncodeExr(const ImageView&) {
    Log::Error("EXR encoding failed: EXR is not available in the browser (use PNG or JPG).");
    return {};
}

std::optional<Image> DecodeExr(const std::uint8_t*, std::size_t) {
    Log::Error("EXR decoding failed: EXR is not available in the browser.");
    return std::nullopt;
}

}  // namespace engine
