#include "world/NumberText.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace NumberText {
namespace {

template <class T>
std::string Format(T value, int digitsKept, int exponentLimit) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // A negative zero shows as 0: the sign of nothing means nothing to a player.
    if (value == 0) return "0";

    // to_chars rounds correctly and never looks at the locale.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digitsKept - 1);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = s.front() == '-';
    auto e = s.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] >= '0' && s[i] <= '9') digits += s[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exp = 0;
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);

    std::string out = negative ? "-" : "";
    if (exp >= -4 && exp < exponentLimit) {
        if (exp < 0) {
            out += "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
        } else {
            auto intDigits = static_cast<std::size_t>(exp) + 1;
            if (digits.size() <= intDigits)
                out += digits + std::string(intDigits - digits.size(), '0');
            else
                out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exp < 0 ? "E-" : "E+";
        int a = exp < 0 ? -exp : exp;
        if (a < 10) out += '0';
        out += std::to_string(a);
    }
    return out;
}

}  // namespace

std::string General(double value) { return Format(value, 15, 15); }
std::string General(float value) { return Format(value, 7, 7); }

}  // namespace NumberText
