/*
 * Encodes text byte by byte for use inside an address.
 */
#include "engine/net/Fetch.h"

#include <cctype>

namespace engine::net {

std::string PercentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum and the hex index need non-negative values. UTF-8 "é" becomes
    // %C3%A9.
    for (unsigned char ch : text) {
        if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            out += char(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

}  // namespace engine::net
