// The browser build has no OpenEXR: EXR pictures are a desktop format here (screenshots in EXR
// and the tests that read them back), so a screenshot asked for in EXR fails as a failed encoding.
#include "engine/core/Log.h"
#include "engine/image/Image.h"

namespace engine {

Bytes EncodeExr(const ImageView&) {
    Log::Error("EXR encoding failed: EXR pictures are not available in the browser.");
    return {};
}

std::optional<Image> DecodeExr(const std::uint8_t*, std::size_t) {
    Log::Error("EXR decoding failed: EXR pictures are not available in the browser.");
    return std::nullopt;
}

}  // namespace engine
