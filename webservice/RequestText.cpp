/*
 * Turns request and answer bytes into ASCII and hides secret values in text meant for the log.
 * Redaction is one forward scan that steps over whole string tokens, so a quote or colon inside a
 * string is not taken for structure. The functions share no state and each returns a new string.
 */
#include "webservice/RequestText.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "engine/core/Utf8.h"

namespace Webservice {
namespace {
// End of the JSON string token whose opening quote is at `i` (index past the closing quote).
std::size_t StringEnd(std::string_view s, std::size_t i) {
    // A backslash skips the character after it, so an escaped quote does not end the token. An
    // unterminated string runs to the end of the text.
    for (std::size_t k = i + 1; k < s.size(); ++k) {
        if (s[k] == '\\')
            ++k;
        else if (s[k] == '"')
            return k + 1;
    }
    return s.size();
}

bool IsSecretName(std::string_view quotedName) {
    static constexpr std::array<std::string_view, 3> names{"\"Password\"", "\"TempPassword\"",
                                                           "\"SessionToken\""};
    for (auto n : names)
        if (quotedName == n) return true;
    return false;
}

std::size_t SkipSpace(std::string_view s, std::size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    return i;
}
}  // namespace

std::string ToAsciiBody(std::string_view utf8) {
    // Bodies are nearly always ASCII already: look for a high bit eight bytes at a time.
    std::size_t first = 0;
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;
    for (; first + 8 <= utf8.size(); first += 8) {
        // memcpy reads the word without needing aligned data. A word with a high bit stops this
        // loop, and the next one finds the exact byte.
        std::uint64_t word;
        std::memcpy(&word, utf8.data() + first, 8);
        if (word & HIGH_BITS) break;
    }
    while (first < utf8.size() && static_cast<unsigned char>(utf8[first]) < 0x80) ++first;
    if (first == utf8.size()) return std::string(utf8);
    std::string out(utf8.substr(0, first));
    out.reserve(utf8.size());
    for (std::size_t i = first; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out.push_back(char(b));
            ++i;
            continue;
        }
        std::size_t n = engine::utf8::CharLength(utf8, i);
        out.push_back('?');
        // The fallback of 1 keeps the loop moving when CharLength gives 0.
        i += n ? n : 1;
    }
    return out;
}

std::string AnswerText(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out)
        if (static_cast<unsigned char>(c) > 127) c = '?';
    return out;
}

std::string RedactSecrets(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '"') {
            out.push_back(s[i++]);
            continue;
        }
        std::size_t end = StringEnd(s, i);
        std::string_view token = s.substr(i, end - i);
        out.append(token);
        i = end;
        // A member name is a string followed by ':'; its value is replaced when it is a string.
        std::size_t colon = SkipSpace(s, i);
        // The token is already copied, so leaving here loses nothing.
        if (!IsSecretName(token) || colon >= s.size() || s[colon] != ':') continue;
        std::size_t value = SkipSpace(s, colon + 1);
        if (value >= s.size() || s[value] != '"') continue;
        // The colon and blanks are kept and the scan jumps past the old value: "Password" : "abc"
        // becomes "Password" : "***".
        out.append(s.substr(i, value - i));
        out.append("\"***\"");
        i = StringEnd(s, value);
    }
    return out;
}

std::string RedactAnswer(std::string_view functionName, long status, std::string_view text) {
    // For these two statuses the whole text is replaced, whatever its form.
    if (functionName == "ValidatePlayer" && (status == 200 || status == 201)) return "***";
    return RedactSecrets(text);
}

}  // namespace Webservice
