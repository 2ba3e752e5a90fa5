/*
 * Byte-wise helpers for trimming, counting and comparing what a player types.
 */
#include "screens/TextRules.h"

#include <cctype>

namespace textrules {

std::string Trim(std::string_view text) {
    // The cast matters: std::isspace is undefined for negative values, which bytes of UTF-8
    // letters can be.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t a = 0, b = text.size();
    while (a < b && space(text[a])) ++a;
    while (b > a && space(text[b - 1])) --b;
    return std::string(text.substr(a, b - a));
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t n = 0;
    // UTF-8 continuation bytes look like 10xxxxxx and are skipped: "é" (0xC3 0xA9) counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool IsGuest(std::string_view name) {
    static constexpr std::string_view GUEST = "guest";
    if (name.size() != GUEST.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != GUEST[i]) return false;
    return true;
}

}  // namespace textrules
