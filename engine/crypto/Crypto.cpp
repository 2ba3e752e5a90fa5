// What both builds' crypto shares.
#include "engine/crypto/Crypto.h"

namespace engine::crypto {

std::string HexEncode(std::string_view data) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (unsigned char c : data) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace engine::crypto
