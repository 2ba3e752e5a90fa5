#pragma once
// Short display forms of numbers: magnitude suffixes (1.23K, 12.34M), measurements and masses
// with metric prefixes, durations in days to seconds, thousands separators, decimals cut off,
// and latitudes and longitudes with a hemisphere letter. Pure functions; "." and "," whatever
// the machine's locale.
#include <cstdint>
#include <string>

namespace TruncMethods {

// The general text of `number`, then the short form of that text.
std::string TruncLargeNum(double number);
// The short form of a number text: its integer part cut to three or four characters with a
// point and K, M, B or T (digits dropped, never rounded). A text that is no number comes back
// unchanged; a text in exponent form is first written out in plain digits.
std::string TruncLargeNum(const std::string& number);

// Reads a short form back: commas are dropped, then an optional sign, digits with at most one
// point and at most one suffix K, M, B or T (x 10^3, 10^6, 10^9, 10^12), read exactly as that
// decimal number and rounded once to the nearest double. "1.23K" gives 1230, "12.34M" 12340000,
// "1,234.5" 1234.5. Anything else: std::invalid_argument.
double TruncNumToDouble(const std::string& truncNum);

// `amount` with a metric prefix (µ, m, K, M) and the unit text `measurement`.
std::string TruncMeasurement(double amount, const std::string& measurement);
// A mass in grams with its unit: µg, mg, g, Kg or t.
std::string TruncWeight(double mass);
// A duration in whole seconds as "1d 1h 1m " / "59s "; the seconds are left out from a day up.
std::string TruncTime(std::int64_t time);

// The whole part of `number` (rounded to two decimals, half away from zero, first) with commas.
std::string AddCommas(double number);
// Commas between groups of three digits before the first point of a number text; a leading
// sign stays in front of the digits.
std::string AddCommas(const std::string& number);
// Commas removed, then at most `desiredNumberOfDigitsAfterDecimal` characters after the point.
std::string TruncString(const std::string& number, int desiredNumberOfDigitsAfterDecimal);

// 28.5721°N, 33.9°S; 80.6°W, 151.2°E (the float text of the absolute value).
std::string NumToLatitude(float latitude);
std::string NumToLongitude(float longitude);

}  // namespace TruncMethods
