#include "engine/core/FloatText.h"

#include <fmt/format.h>
#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::to_chars_result TooLarge(char* last) {
    return {last, std::errc::value_too_large};
}

std::to_chars_result Put(char* first, char* last, const char* text, std::size_t size) {
    if (std::size_t(last - first) < size) return TooLarge(last);
    std::memcpy(first, text, size);
    return {first + size, std::errc()};
}

// "inf", "-inf", "nan", "-nan", as the standard functions spell them.
std::to_chars_result NonFinite(char* first, char* last, bool negative, bool nan) {
    const char* text = nan ? (negative ? "-nan" : "nan") : (negative ? "-inf" : "inf");
    return Put(first, last, text, std::strlen(text));
}

// The shortest digits of a finite non-zero value: value = digits × 10^exponent, no trailing
// zeros. fmt's own shortest conversion (the one behind "{}"), which fmt exports for both types.
template <class T>
int ShortestDigits(T value, char (&digits)[20], int& exponent) {
    auto decimal = fmt::detail::dragonbox::to_decimal(value);
    std::uint64_t s = decimal.significand;
    char reversed[20];
    int n = 0;
    do {
        reversed[n++] = char('0' + s % 10);
        s /= 10;
    } while (s != 0);
    for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    exponent = decimal.exponent;
    return n;
}

// e±dd or e±ddd, as printf's %e writes the exponent.
char* PutExponent(char* p, int exponent) {
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    unsigned a = unsigned(exponent < 0 ? -exponent : exponent);
    if (a >= 100) *p++ = char('0' + a / 100);
    *p++ = char('0' + a / 10 % 10);
    *p++ = char('0' + a % 10);
    return p;
}

int ExponentSize(int exponent) {
    int a = exponent < 0 ? -exponent : exponent;
    return 2 + (a >= 100 ? 3 : 2);
}

// The exact decimal digits of a whole number of `size` digits.
template <class T>
char* WholeNumber(char* p, T value, int size) {
    if (value < 18446744073709551616.0) {
        auto whole = static_cast<std::uint64_t>(value);
        for (int i = size - 1; i >= 0; --i, whole /= 10) p[i] = char('0' + whole % 10);
        return p + size;
    }
    // Past 2^64 the fixed form is chosen only up to 22 digits (beyond, the scientific is shorter).
    char exact[32];
    std::snprintf(exact, sizeof exact, "%.0f", double(value));
    std::memcpy(p, exact, std::size_t(size));
    return p + size;
}

template <class T>
std::to_chars_result Shortest(char* first, char* last, T value, bool scientificOnly) {
    bool negative = std::signbit(value);
    if (!std::isfinite(value)) return NonFinite(first, last, negative, std::isnan(value));
    if (value == 0) {
        const char* text =
            scientificOnly ? (negative ? "-0e+00" : "0e+00") : (negative ? "-0" : "0");
        return Put(first, last, text, std::strlen(text));
    }
    char digits[20];
    int exponent = 0;
    int n = ShortestDigits(std::fabs(value), digits, exponent);
    int scientificExponent = exponent + n - 1;
    int scientificSize = n + (n > 1 ? 1 : 0) + ExponentSize(scientificExponent);
    int fixedSize = exponent >= 0             ? n + exponent
                    : scientificExponent >= 0 ? n + 1
                                              : n + 1 - scientificExponent;
    bool fixed = !scientificOnly && fixedSize <= scientificSize;
    int size = (negative ? 1 : 0) + (fixed ? fixedSize : scientificSize);
    if (last - first < size) return TooLarge(last);

    char* p = first;
    if (negative) *p++ = '-';
    if (!fixed) {
        *p++ = digits[0];
        if (n > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, std::size_t(n - 1));
            p += n - 1;
        }
        p = PutExponent(p, scientificExponent);
    } else if (exponent > 0) {
        // A whole number in the fixed form is written exactly, as printf's %f would: 902230016,
        // not the 902230000 that the shortest digits padded with zeros would give.
        p = WholeNumber(p, std::fabs(value), fixedSize);
    } else if (exponent == 0) {
        std::memcpy(p, digits, std::size_t(n));
        p += n;
    } else if (scientificExponent >= 0) {
        int whole = scientificExponent + 1;
        std::memcpy(p, digits, std::size_t(whole));
        p += whole;
        *p++ = '.';
        std::memcpy(p, digits + whole, std::size_t(n - whole));
        p += n - whole;
    } else {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', std::size_t(-scientificExponent - 1));
        p += -scientificExponent - 1;
        std::memcpy(p, digits, std::size_t(n));
        p += n;
    }
    return {p, std::errc()};
}

// printf's %e and %f are what the standard defines these forms by, and both C libraries print
// the exact value correctly rounded at any precision (fmt cuts long fixed texts short).
template <class T>
std::to_chars_result WithPrecision(char* first, char* last, T value, int precision, bool fixed) {
    if (!std::isfinite(value))
        return NonFinite(first, last, std::signbit(value), std::isnan(value));
    auto size = std::size_t(last - first);
    int n = std::snprintf(first, size, fixed ? "%.*f" : "%.*e", precision, double(value));
    if (n < 0 || std::size_t(n) >= size) {
        // snprintf needs room for its terminator too: an exact fit goes through a larger buffer.
        if (n < 0 || std::size_t(n) > size) return TooLarge(last);
        std::string exact(std::size_t(n) + 1, '\0');
        std::snprintf(exact.data(), exact.size(), fixed ? "%.*f" : "%.*e", precision,
                      double(value));
        std::memcpy(first, exact.data(), std::size_t(n));
    }
    // The point is the locale's; this text's is always ".".
    for (char* p = first; p != first + n; ++p)
        if (!IsDigit(*p) && *p != '-' && *p != '+' && *p != 'e') *p = '.';
    return {first + n, std::errc()};
}

bool NoCaseStartsWith(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p) {
        if (p == last || (*p | 0x20) != *word) return false;
    }
    return true;
}

// The length of the general form at `p`, with whether its digits hold anything but zeros; 0 when
// no number starts there.
std::size_t Scan(const char* first, const char* last, bool& nonZeroDigits, bool& special) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    special = false;
    nonZeroDigits = false;
    if (NoCaseStartsWith(p, last, "inf")) {
        special = true;
        p += NoCaseStartsWith(p, last, "infinity") ? 8 : 3;
        return std::size_t(p - first);
    }
    if (NoCaseStartsWith(p, last, "nan")) {
        special = true;
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last &&
                   (IsDigit(*q) || *q == '_' || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z')))
                ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        return std::size_t(p - first);
    }
    int digits = 0;
    for (; p != last && IsDigit(*p); ++p, ++digits) nonZeroDigits |= *p != '0';
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && IsDigit(*p); ++p, ++digits) nonZeroDigits |= *p != '0';
    }
    if (digits == 0) return 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && IsDigit(*q)) {
            while (q != last && IsDigit(*q)) ++q;
            p = q;
        }
    }
    return std::size_t(p - first);
}

locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

template <class T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
    bool nonZero = false;
    bool special = false;
    std::size_t size = Scan(first, last, nonZero, special);
    if (size == 0) return {first, std::errc::invalid_argument};
    // strtod needs a terminated text; the scan has already fixed where the number ends.
    char small[64];
    std::string large;
    char* text = small;
    if (size >= sizeof small) {
        large.assign(first, size);
        text = large.data();
    } else {
        std::memcpy(small, first, size);
        small[size] = '\0';
    }
    T parsed;
    if constexpr (sizeof(T) == sizeof(float))
        parsed = strtof_l(text, nullptr, CLocale());
    else
        parsed = strtod_l(text, nullptr, CLocale());
    const char* end = first + size;
    if (!special && (std::isinf(parsed) || (parsed == 0 && nonZero)))
        return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc()};
}

}  // namespace

std::to_chars_result NumberToChars(char* first, char* last, double value) {
    return Shortest(first, last, value, false);
}
std::to_chars_result NumberToChars(char* first, char* last, float value) {
    return Shortest(first, last, value, false);
}

std::to_chars_result ScientificToChars(char* first, char* last, double value, int precision) {
    return precision < 0 ? Shortest(first, last, value, true)
                         : WithPrecision(first, last, value, precision, false);
}
std::to_chars_result ScientificToChars(char* first, char* last, float value, int precision) {
    return precision < 0 ? Shortest(first, last, value, true)
                         : WithPrecision(first, last, value, precision, false);
}

std::to_chars_result FixedToChars(char* first, char* last, double value, int precision) {
    return WithPrecision(first, last, value, precision, true);
}

std::from_chars_result NumberFromChars(const char* first, const char* last, double& value) {
    return Read(first, last, value);
}
std::from_chars_result NumberFromChars(const char* first, const char* last, float& value) {
    return Read(first, last, value);
}

}  // namespace engine
