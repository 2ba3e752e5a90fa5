#include "world/NumberText.h"

#include <cmath>

#include "engine/core/DecimalText.h"

namespace NumberText {
namespace {

template <class T>
std::string Format(T value, int digitsKept) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // A negative zero shows as 0: the sign of nothing means nothing to a player.
    if (value == 0) return "0";
    // Exponent form from as many digits as are kept.
    return engine::DecimalText(value, digitsKept, digitsKept);
}

}  // namespace

std::string General(double value) {
    return Format(value, 15);
}
std::string General(float value) {
    return Format(value, 7);
}

}  // namespace NumberText
