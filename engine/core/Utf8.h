#pragma once
// UTF-8 checks shared by the preferences, the store's folder names and the request bodies.
#include <cstddef>
#include <string_view>

namespace engine::utf8 {

// Whether `text` is well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool IsValid(std::string_view text);

// Byte length of the well-formed character starting at `text[i]` (1 for ASCII), 0 when none
// starts there (a stray continuation byte, a cut-off or malformed sequence).
std::size_t CharLength(std::string_view text, std::size_t i);

}  // namespace engine::utf8
