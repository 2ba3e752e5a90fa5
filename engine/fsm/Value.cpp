/*
 * Converts values between the four types a Value can hold. ToText and ToNumber handle each type;
 * ToBool and ToInteger use ToNumber where they have no direct answer, and ForKind picks the
 * conversion for a declared variable. A reading that fails gives none, false or 0.
 */
#include "engine/fsm/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/FloatText.h"

namespace engine::fsm {

std::string ToText(const Value& value) {
    if (auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (auto* i = std::get_if<long long>(&value)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        char buffer[64];
        auto [end, ec] = NumberToChars(buffer, buffer + sizeof buffer, *d);
        return ec == std::errc() ? std::string(buffer, end) : std::string("0");
    }
    return std::get<std::string>(value);
}

std::optional<double> ToNumber(const Value& value) {
    if (auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<long long>(&value)) return double(*i);
    if (auto* d = std::get_if<double>(&value)) return *d;
    const std::string& s = std::get<std::string>(value);
    auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    auto last = s.find_last_not_of(" \t");
    const char* begin = s.data() + first;
    const char* end = s.data() + last + 1;
    // A leading plus is stepped over, so " +2.5 " reads as 2.5. "2.5x" gives none, because the
    // number must reach the end of the trimmed text.
    if (*begin == '+') ++begin;
    double out = 0;
    auto [p, ec] = NumberFromChars(begin, end, out);
    if (ec != std::errc() || p != end || !std::isfinite(out)) return std::nullopt;
    return out;
}

bool ToBool(const Value& value) {
    if (auto* b = std::get_if<bool>(&value)) return *b;
    // Only these two spellings are true; the text "1" is false, though the number 1 is true.
    if (auto* s = std::get_if<std::string>(&value)) return *s == "true" || *s == "True";
    auto n = ToNumber(value);
    return n && *n != 0;
}

long long ToInteger(const Value& value) {
    if (auto* i = std::get_if<long long>(&value)) return *i;
    auto n = ToNumber(value);
    // The limit lies just inside the range of long long, beyond which the cast would be undefined.
    // -2.7 becomes -2.
    if (!n || std::fabs(*n) > 9.0e18) return 0;
    return static_cast<long long>(*n);
}

Value ForKind(VarKind kind, const Value& value) {
    switch (kind) {
        case VarKind::String:
            return ToText(value);
        case VarKind::Bool:
            return ToBool(value);
        case VarKind::Any:
            return value;
    }
    return value;
}

}  // namespace engine::fsm
