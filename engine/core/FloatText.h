#pragma once
// Floating-point numbers to text and back, the same bytes on every build: the browser build's C++
// library has no floating-point std::to_chars or std::from_chars, so every such conversion goes
// through here. Each function gives exactly what the standard function it is named after gives
// (the "C" locale, never the machine's), and reports a short buffer as std::errc::value_too_large.
#include <charconv>
#include <system_error>

namespace engine {

// Room enough for any shortest text of a double or a float, sign and exponent included.
inline constexpr int SHORTEST_NUMBER_ROOM = 32;

// std::to_chars(first, last, value): the shortest text that reads back as `value`, fixed or
// scientific, whichever is shorter (fixed on a tie): 100000 is "1e+05", 10000 stays "10000".
std::to_chars_result NumberToChars(char* first, char* last, double value);
std::to_chars_result NumberToChars(char* first, char* last, float value);

// std::to_chars with std::chars_format::scientific: d.ddde±xx, with `precision` digits after the
// point (correctly rounded), or the shortest round-trip digits when `precision` is negative.
std::to_chars_result ScientificToChars(char* first, char* last, double value, int precision = -1);
std::to_chars_result ScientificToChars(char* first, char* last, float value, int precision = -1);

// std::to_chars with std::chars_format::fixed and a precision: the value's exact decimal
// expansion rounded to `precision` digits after the point.
std::to_chars_result FixedToChars(char* first, char* last, double value, int precision);

// std::from_chars(first, last, value) in the general form: an optional "-", digits with an
// optional point and exponent, or inf, infinity, nan, nan(...) in any case; no blank, no "+", no
// hexadecimal. A value beyond the type's range gives std::errc::result_out_of_range and leaves
// `value` as it was; text that is no number gives std::errc::invalid_argument with `first`.
std::from_chars_result NumberFromChars(const char* first, const char* last, double& value);
std::from_chars_result NumberFromChars(const char* first, const char* last, float& value);

}  // namespace engine
