#pragma once
// The general text of a number as the game shows it: "." as the decimal point whatever the
// machine's locale, no thousands separators, no trailing zeros, exponent form for very large and
// very small values (1E+15, 1E-05).
#include <string>

namespace NumberText {

// Up to 15 significant digits; exponent form when the decimal exponent is 15 or more, or below -4.
std::string General(double value);
// Up to 7 significant digits; exponent form when the decimal exponent is 7 or more, or below -4.
std::string General(float value);

}  // namespace NumberText
