// The browser's hashes and Base64 in plain C++; random bytes from the browser's secure generator
// (getentropy, which emscripten answers from crypto.getRandomValues).
#include "engine/crypto/Crypto.h"

#include <unistd.h>

#include <stdexcept>

#include "engine/crypto/PortableCrypto.h"

namespace engine::crypto {

std::string Sha256(std::string_view data) {
    return portable::Sha256(data);
}
std::string Sha512(std::string_view data) {
    return portable::Sha512(data);
}
std::string Base64Encode(std::string_view data) {
    return portable::Base64Encode(data);
}
std::optional<std::string> Base64Decode(std::string_view text) {
    return portable::Base64Decode(text);
}

std::string RandomBytes(std::size_t count) {
    std::string out(count, '\0');
    // getentropy gives at most 256 bytes a call.
    for (std::size_t at = 0; at < count; at += 256) {
        std::size_t n = count - at < 256 ? count - at : 256;
        if (getentropy(out.data() + at, n) != 0)
            throw std::runtime_error("the browser's random generator failed");
    }
    return out;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace engine::crypto
