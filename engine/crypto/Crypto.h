#pragma once
// Hashes, Base64 and random bytes on OpenSSL, shared by the client and the reference service.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::crypto {

// Raw digests (32 and 64 bytes).
std::string Sha256(std::string_view data);
std::string Sha512(std::string_view data);
// Standard Base64 with padding, no line breaks.
std::string Base64Encode(std::string_view data);
// None for text that is not Base64 (whitespace is not allowed).
std::optional<std::string> Base64Decode(std::string_view text);
std::string HexEncode(std::string_view data);
// Bytes from the system's secure generator.
std::string RandomBytes(std::size_t count);
// Compares without leaking where the first difference is.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace engine::crypto
