#include "engine/core/Utf8.h"

#include <simdjson.h>

namespace engine::utf8 {

bool IsValid(std::string_view text) {
    return simdjson::validate_utf8(text.data(), text.size());
}

std::size_t CharLength(std::string_view text, std::size_t i) {
    if (i >= text.size()) return 0;
    auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length; the validator then rules out every malformed form.
    std::size_t n = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (n == 0 || n > text.size() - i) return 0;
    return simdjson::validate_utf8(text.data() + i, n) ? n : 0;
}

}  // namespace engine::utf8
