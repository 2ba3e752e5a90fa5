/*
 * Wraps OpenSSL's one-shot digest, Base64, random and comparison calls in functions that take
 * string views and return binary data in std::string. The functions share no state. Digest and
 * generator failures throw, while malformed Base64 gives an empty optional.
 */
#include "engine/crypto/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <stdexcept>

namespace engine::crypto {
namespace {
std::string Digest(const EVP_MD* md, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1)
        throw std::runtime_error("digest failed");
    // The length is passed because a digest may contain zero bytes.
    return std::string(reinterpret_cast<char*>(out), len);
}
}  // namespace

std::string Sha256(std::string_view data) {
    return Digest(EVP_sha256(), data);
}
std::string Sha512(std::string_view data) {
    return Digest(EVP_sha512(), data);
}

std::string Base64Encode(std::string_view data) {
    // Every started group of 3 bytes becomes 4 characters: 4 bytes give 4 * (6 / 3) = 8. The
    // terminating zero EVP_EncodeBlock adds lands on the string's own terminator.
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    out.resize(std::size_t(n));
    return out;
}

// Checks every character first because EVP_DecodeBlock itself tolerates surrounding whitespace.
// Empty text decodes to an empty string, not to none.
std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // "TQ==" passes at i = 2 because the last character is also '='; "TQ=x" is refused there.
        if (c == '=') {
            // Padding only at the end: "x=" or "==" in the last two places.
            if (i + 2 < text.size() || (i + 2 == text.size() && text.back() != '='))
                return std::nullopt;
        } else if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/')) {
            return std::nullopt;
        }
    }
    if (text.size() >= 4 && text[text.size() - 3] == '=') return std::nullopt;
    std::string out(3 * (text.size() / 4), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes; take them off.
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad++;
    if (text.size() > 1 && text[text.size() - 2] == '=') pad++;
    // "TQ==" decodes to 3 bytes with pad = 2, leaving the single byte "M".
    out.resize(std::size_t(n) - pad);
    return out;
}

std::string HexEncode(std::string_view data) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    // The unsigned type keeps c >> 4 within 0..15 for bytes from 0x80 up.
    for (unsigned char c : data) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string RandomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (count && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1)
        throw std::runtime_error("the system's random generator failed");
    return out;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp reads the same count from both buffers, so the sizes must match first; only
    // the contents are compared in constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace engine::crypto
