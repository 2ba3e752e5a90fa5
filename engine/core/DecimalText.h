#pragma once
// The general decimal text of a finite, non-zero number, whatever the machine's locale: fixed
// form while the decimal exponent is from -4 up to below `exponentLimit`, else d.dddE±xx with at
// least two exponent digits; no trailing zeros either way.
#include <string>

namespace engine {

// `significant` 0: the shortest digits that read back as the same value; otherwise the value
// rounded to that many significant digits.
std::string DecimalText(double value, int significant, int exponentLimit);
std::string DecimalText(float value, int significant, int exponentLimit);

}  // namespace engine
