/*
 * Turns a number into text by having ScientificToChars produce the rounded digits and exponent,
 * then laying those digits out again in fixed or exponent form. Both overloads share the Format
 * template, so a float is shortened as a float and not as the double it would widen to.
 */
#include "engine/core/DecimalText.h"

#include <charconv>
#include <string_view>

#include "engine/core/FloatText.h"

namespace engine {
namespace {

template <class T>
std::string Format(T value, int significant, int exponentLimit) {
    // Rounded correctly and never in the machine's locale: d[.ddd]e±xx.
    char buf[64];
    // The precision counts digits after the point, one fewer than the significant ones; -1 asks
    // for the shortest form.
    auto res =
        ScientificToChars(buf, buf + sizeof buf, value, significant > 0 ? significant - 1 : -1);
    if (res.ec != std::errc()) return {};
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = s.front() == '-';
    auto e = s.find('e');
    // Infinities and NaN, which callers spell their own way: never read past the text.
    if (e == std::string_view::npos || e + 1 >= s.size()) return std::string(s);
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] >= '0' && s[i] <= '9') digits += s[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exp = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);

    std::string out = negative ? "-" : "";
    // With a limit of 15, 1234.5 gives digits 12345 and exponent 3, so four digits go before the
    // point; 0.00012 gives 12 and -4, so three zeros come first after the point; 1e20 becomes
    // 1E+20.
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

std::string DecimalText(double value, int significant, int exponentLimit) {
    return Format(value, significant, exponentLimit);
}
std::string DecimalText(float value, int significant, int exponentLimit) {
    return Format(value, significant, exponentLimit);
}

}  // namespace engine
