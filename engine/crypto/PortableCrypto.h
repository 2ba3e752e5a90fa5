#pragma once
// SHA-256, SHA-512 and Base64 in plain C++, for the browser build, which has no OpenSSL; the
// desktop uses OpenSSL's and its tests hold these to the same results.
#include <optional>
#include <string>
#include <string_view>

namespace engine::crypto::portable {

std::string Sha256(std::string_view data);
std::string Sha512(std::string_view data);
std::string Base64Encode(std::string_view data);
// None for text that is not Base64: a length that is no multiple of 4, a character outside the
// alphabet (no whitespace), padding anywhere but in the last two places.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace engine::crypto::portable
