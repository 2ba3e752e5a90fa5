#pragma once
// The values graph variables hold: a flag, a whole number, a decimal number or a text.
#include <optional>
#include <string>
#include <variant>

namespace engine::fsm {

using Value = std::variant<bool, long long, double, std::string>;

// The kinds a variable is declared with; an `Any` variable takes every value.
enum class VarKind { String, Bool, Any };

// Text form: "True"/"False", decimal digits, the shortest decimal that reads back the same
// ("." as the decimal point), the text itself.
std::string ToText(const Value& value);
// The value as a number: numbers as they are, flags as 0/1, texts that are a whole decimal number
// (spaces around it allowed); none otherwise.
std::optional<double> ToNumber(const Value& value);
bool ToBool(const Value& value);
// Whole-number reading (decimals truncated); 0 when the value is no number.
long long ToInteger(const Value& value);
// The value converted for a variable of this kind.
Value ForKind(VarKind kind, const Value& value);

}  // namespace engine::fsm
