/*
 * Turns numbers into short display texts and reads suffixed ones back. The double overloads of
 * TruncLargeNum and AddCommas first produce decimal text and hand it to their string overloads,
 * which cut or group characters instead of doing arithmetic. ParseNumberText is the gate for
 * TruncLargeNum and TruncNumToDouble: the first passes refused text through, the second throws.
 * Positional runs only on text that gate has accepted with an exponent. Nothing carries over
 * between calls; the one static buffer is per-thread scratch space.
 */
#include "world/TruncMethods.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "engine/core/FloatText.h"
#include "engine/core/Log.h"
#include "world/NumberText.h"

namespace TruncMethods {
namespace {

// A plain range test, independent of the locale and well defined for negative char values, which
// std::isdigit is not.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// [+-] digits [. digits] [e [+-] digits], with digits on at least one side of the point.
// Returns the position of the exponent letter (npos when none), or -1 when no number.
bool ParseNumberText(std::string_view s, std::size_t& exponentAt) {
    std::size_t i = 0, n = s.size();
    exponentAt = std::string_view::npos;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && IsDigit(s[i])) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && IsDigit(s[i])) ++i, ++digits;
    }
    // One count covers both sides of the point, so "5." and ".5" pass while "." and "+" fail.
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        exponentAt = i++;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    // Leftover characters, such as a suffix letter or a second point, make the text no number.
    return i == n;
}

// A number text in exponent form written out in plain digits ("1.5E+03" -> "1500").
std::string Positional(std::string_view s, std::size_t exponentAt) {
    std::string sign;
    std::string_view m = s.substr(0, exponentAt);
    if (!m.empty() && (m.front() == '+' || m.front() == '-')) {
        if (m.front() == '-') sign = "-";
        m.remove_prefix(1);
    }
    long exp = 0;
    auto e = s.substr(exponentAt + 1);
    bool expNegative = !e.empty() && e.front() == '-';
    if (!e.empty() && (e.front() == '+' || e.front() == '-')) e.remove_prefix(1);
    // The cap is applied at each digit, so a long exponent cannot overflow `exp`.
    for (char c : e) exp = std::min(exp * 10 + (c - '0'), 100000L);
    if (expNegative) exp = -exp;
    std::string digits;
    long point = 0;  // digits before the point
    bool seenPoint = false;
    for (char c : m) {
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        digits += c;
        if (!seenPoint) ++point;
    }
    // Moving the point is the whole conversion. "1.5E+03" has digits "15" and point 1 + 3 = 4, so
    // two zeros are appended: "1500". "1.5e-3" has point -2, giving "0." plus two zeros plus "15":
    // "0.0015".
    point += exp;
    std::string out;
    if (point <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<std::size_t>(point)) + "." +
              digits.substr(static_cast<std::size_t>(point));
    }
    return sign + out;
}

}  // namespace

std::string TruncLargeNum(double number) {
    return TruncLargeNum(NumberText::General(number));
}

std::string TruncLargeNum(const std::string& number) {
    std::size_t exponentAt;
    if (!ParseNumberText(number, exponentAt)) return number;
    if (exponentAt != std::string::npos) {
        // Beyond the range of doubles: no number this game shows.
        auto e = std::string_view(number).substr(exponentAt + 1);
        // Signs and leading zeros don't count towards the exponent's size: "1e0005" goes on,
        // "1e1000" comes back unchanged. This also bounds how many zeros Positional can write.
        std::size_t at = e.find_first_not_of("+-0");
        if (at != std::string_view::npos && e.size() - at > 3) return number;
    }
    std::string text = exponentAt == std::string::npos ? number : Positional(number, exponentAt);

    std::string integer = text.substr(0, text.find('.'));
    if (integer.empty() || integer == "-" || integer == "+")
        integer += "0";  // ".5" has a 0 in front

    const std::size_t length = integer.size();
    // Sixteen characters would give group 4, past the end of `suffixes`; fifteen give 3, the "T".
    if (length <= 3 || length >= 16) return integer;
    static const char* const suffixes[] = {"K", "M", "B", "T"};
    // `group` picks the suffix and `place` how many digits precede the point. "12345678" has
    // length 8, so group 1, place 1: "1234" is kept and becomes "12.34M".
    const std::size_t group = (length - 4) / 3, place = (length - 4) % 3;
    const std::size_t kept = place == 0 ? 3 : 4;
    const std::size_t pointAfter = place + 1;

    std::string out = integer.substr(0, kept);
    // The point must be in before zeros are stripped, because it stops the stripping: "100000"
    // becomes "100.0", then "100.", then "100K".
    out.insert(pointAfter, ".");
    while (!out.empty() && out.back() == '0') out.pop_back();
    while (!out.empty() && out.back() == '.') out.pop_back();
    return out + suffixes[group];
}

double TruncNumToDouble(const std::string& truncNum) {
    std::string s;
    for (char c : truncNum)
        if (c != ',') s += c;
    // Zero also means that no suffix was found, so nothing is popped.
    int scale = 0;
    if (!s.empty()) {
        switch (s.back()) {
            case 'K':
                scale = 3;
                break;
            case 'M':
                scale = 6;
                break;
            case 'B':
                scale = 9;
                break;
            case 'T':
                scale = 12;
                break;
        }
        if (scale) s.pop_back();
    }
    std::size_t exponentAt;
    // Exponent forms are refused because an exponent is appended below. Text left empty, as from
    // "K", fails here too, which makes `s.front()` valid afterwards.
    if (!ParseNumberText(s, exponentAt) || exponentAt != std::string::npos)
        throw std::invalid_argument("'" + engine::Escaped(truncNum) +
                                    "' is not a short number text");
    // from_chars rounds the decimal value once; scaling by a power of ten afterwards would not.
    std::string decimal = s.front() == '+' ? s.substr(1) : s;
    // The suffix becomes part of the text to parse: "1.23K" is read as "1.23e3". Without a suffix
    // "e0" is added, which changes nothing.
    decimal += "e" + std::to_string(scale);
    double value = 0;
    auto res = engine::NumberFromChars(decimal.data(), decimal.data() + decimal.size(), value);
    if (res.ec == std::errc::result_out_of_range)
        throw std::invalid_argument("'" + engine::Escaped(truncNum) +
                                    "' is out of the range of numbers");
    if (res.ec != std::errc() || res.ptr != decimal.data() + decimal.size())
        throw std::invalid_argument("'" + engine::Escaped(truncNum) +
                                    "' is not a short number text");
    return value;
}

std::string TruncMeasurement(double amount, const std::string& measurement) {
    // The bounds are strict, so exactly 1000 keeps the bare unit and exactly 1000000 is still
    // shown in K.
    if (amount < 0.000001) return NumberText::General(amount * 1000000) + "\u00B5" + measurement;
    if (amount < 0.001) return NumberText::General(amount * 1000) + "m" + measurement;
    // Only this branch goes through TruncLargeNum, which drops the fraction: 2500000 gives "2M",
    // while 2500 gives "2.5K" below.
    if (amount > 1000000)
        return TruncLargeNum(NumberText::General(amount / 1000000)) + "M" + measurement;
    if (amount > 1000) return NumberText::General(amount / 1000) + "K" + measurement;
    return NumberText::General(amount) + measurement;
}

// Same steps and strict bounds as TruncMeasurement, with fixed units; the tonne branch likewise
// loses its fraction.
std::string TruncWeight(double mass) {
    if (mass < 0.000001) return NumberText::General(mass * 1000000) + "\u00B5g";
    if (mass < 0.001) return NumberText::General(mass * 1000) + "mg";
    if (mass > 1000000) return TruncLargeNum(NumberText::General(mass / 1000000)) + "t";
    if (mass > 1000) return NumberText::General(mass / 1000) + "Kg";
    return NumberText::General(mass) + "g";
}

// Parts that are zero are skipped, so 3601 gives "1h 1s ". Each part brings its own trailing
// space, and a time of zero or less gives an empty text.
std::string TruncTime(std::int64_t time) {
    std::string out;
    const std::int64_t days = time / 86400, r1 = time % 86400;
    if (time >= 86400) out += std::to_string(days) + "d ";
    const std::int64_t hours = r1 / 3600, r2 = r1 % 3600;
    if (r1 >= 3600) out += std::to_string(hours) + "h ";
    const std::int64_t minutes = r2 / 60, seconds = r2 % 60;
    if (r2 >= 60) out += std::to_string(minutes) + "m ";
    if (seconds >= 1 && time < 86400) out += std::to_string(seconds) + "s ";
    return out;
}

std::string AddCommas(double number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
    // The exact decimal expansion, so that rounding half away from zero looks at the true value
    // (1074 fraction digits hold any double exactly).
    static thread_local char buf[1500];
    // The absolute value makes rounding up mean away from zero; the sign returns at the end. At
    // most 309 whole digits, the point and 1080 decimals fit the buffer, and that many decimals
    // ensure the point and third decimal read below exist.
    auto res = engine::FixedToChars(buf, buf + sizeof buf, std::fabs(number), 1080);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    auto point = s.find('.');
    std::string cents(s.substr(0, point));
    // `cents` holds the whole digits and two decimals without the point, so a carry can run
    // straight across: 999.999 goes from "99999" to "100000", shown as "1,000".
    cents += s.substr(point + 1, 2);
    if (s[point + 3] >= '5') {
        // Carry the rounding through the digits.
        std::size_t i = cents.size();
        while (i > 0) {
            --i;
            if (cents[i] == '9') {
                cents[i] = '0';
            } else {
                ++cents[i];
                break;
            }
            if (i == 0) cents.insert(cents.begin(), '1');
        }
    }
    std::string whole = cents.substr(0, cents.size() - 2);
    // The min keeps one digit when all are zeros, where the search returns npos.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    bool zero = whole == "0" && cents.substr(cents.size() - 2) == "00";
    // A value that rounds to nothing shows as 0, not -0.
    return AddCommas((number < 0 && !zero ? "-" : "") + whole);
}

std::string AddCommas(const std::string& number) {
    std::size_t start = 0;
    if (!number.empty() && (number[0] == '-' || number[0] == '+')) start = 1;
    std::size_t point = number.find('.');
    std::size_t end = point == std::string::npos ? number.size() : point;
    if (end < start) end = start;
    std::string out = number.substr(0, start);
    const std::size_t digits = end - start;
    for (std::size_t i = 0; i < digits; ++i) {
        // Groups are counted from the right end: seven digits get commas before indexes 1 and 4.
        // `i > 0` prevents a comma in front of "123".
        if (i > 0 && (digits - i) % 3 == 0) out += ',';
        out += number[start + i];
    }
    out += number.substr(end);
    return out;
}

std::string TruncString(const std::string& number, int desiredNumberOfDigitsAfterDecimal) {
    std::string s;
    for (char c : number)
        if (c != ',') s += c;
    auto point = s.find('.');
    if (point == std::string::npos) return s;
    std::size_t keep = desiredNumberOfDigitsAfterDecimal > 0
                           ? static_cast<std::size_t>(desiredNumberOfDigitsAfterDecimal)
                           : 0;
    // The point itself stays even when no decimals are kept: "1.23" with 0 gives "1.". A shorter
    // fraction is not padded, since substr stops at the end.
    return s.substr(0, point + 1 + keep);
}

std::string NumToLatitude(float latitude) {
    // The letter replaces the minus sign, and zero counts as north. std::fabs on a float returns a
    // float, so both branches pass General the same type.
    if (latitude < 0) return NumberText::General(std::fabs(latitude)) + "\u00B0S";
    return NumberText::General(latitude) + "\u00B0N";
}

std::string NumToLongitude(float longitude) {
    // As for latitude, with zero counted as east.
    if (longitude < 0) return NumberText::General(std::fabs(longitude)) + "\u00B0W";
    return NumberText::General(longitude) + "\u00B0E";
}

}  // namespace TruncMethods
