// The display forms of numbers, case by case, and that they ignore the machine's locale.
#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "world/NumberText.h"
#include "world/TruncMethods.h"

namespace {

struct Case {
    // Just a label for failure messages; the call itself is in run.
    std::string operation;
    // Holds the call instead of its result, so the formatting happens at the comparison, under
    // whichever locale is then in force.
    std::function<std::string()> run;
    std::string expected;
};

// Each helper below turns an argument into a call to be made later. The inner lambdas capture by
// value because the helper's own parameter is gone by the time run is invoked.
std::vector<Case> Cases() {
    using namespace TruncMethods;
    // Digits are cut, not rounded: 1999 gives 1.99K. Two decimals are kept after one or two whole
    // digits and one after three, as in 12.34K and 123.4K. Trailing zeros go, so 1005 becomes 1.00
    // and then 1K.
    auto L = [](double d) { return [d] { return TruncLargeNum(d); }; };
    // The text overload hands back what it can't shorten: words, an empty string, a number that
    // already has commas, and the 16-digit value.
    auto Ls = [](std::string s) { return [s] { return TruncLargeNum(s); }; };
    // The unit changes above 1000, not at it: 1000 stays 1000m and 1500 becomes 1.5Km. From the
    // millions on the number is shortened like a large one, so 2.5e6 gives 2Mm and 1.5e9, being
    // 1500 Mm, gives 1.5KMm. Negative values land in the smallest unit: -3 is -3000000 there.
    auto M = [](double d) { return [d] { return TruncMeasurement(d, "m"); }; };
    // Follows the same steps as the lengths, except that 2.5e6 grams is shown as 2t.
    auto W = [](double d) { return [d] { return TruncWeight(d); }; };
    // Each part ends in a space, the last one too, and parts that are zero are left out. Once
    // there are days the seconds are dropped: 90061 is 86400 + 3600 + 60 + 1 and reads "1d 1h 1m
    // ". Zero and negative times give an empty text.
    auto T = [](std::int64_t t) { return [t] { return TruncTime(t); }; };
    // The number is first rounded to two decimals and then loses its fraction: 999.996 becomes
    // 1000.00 and so 1,000, whereas 1234567.891 becomes 1234567.89 and so 1,234,567. A result of
    // zero carries no minus sign.
    auto Cd = [](double d) { return [d] { return AddCommas(d); }; };
    // Unlike the overload for doubles, this one keeps the fraction and puts commas in the whole
    // part alone.
    auto Cs = [](std::string s) { return [s] { return AddCommas(s); }; };
    // Commas are removed and n digits stay after the point. With n at zero or below the point
    // itself remains, as in "12."; a text without a point comes back whole.
    auto S = [](std::string s, int n) { return [s, n] { return TruncString(s, n); }; };
    // The sign turns into the letter and the number is shown without it. Zero counts as north.
    auto Lat = [](float f) { return [f] { return NumToLatitude(f); }; };
    // Zero counts as east, in line with the latitude rule.
    auto Lon = [](float f) { return [f] { return NumToLongitude(f); }; };
    return {
        {"TruncLargeNum", L(999), "999"},
        {"TruncLargeNum", L(999.99), "999"},
        {"TruncLargeNum", L(1000), "1K"},
        {"TruncLargeNum", L(1005), "1K"},
        {"TruncLargeNum", L(1050), "1.05K"},
        {"TruncLargeNum", L(1234), "1.23K"},
        {"TruncLargeNum", L(1999), "1.99K"},
        {"TruncLargeNum", L(10000), "10K"},
        {"TruncLargeNum", L(12345), "12.34K"},
        {"TruncLargeNum", L(100000), "100K"},
        {"TruncLargeNum", L(123456), "123.4K"},
        {"TruncLargeNum", L(1234567), "1.23M"},
        {"TruncLargeNum", L(12345678), "12.34M"},
        {"TruncLargeNum", L(123456789), "123.4M"},
        {"TruncLargeNum", L(1e9), "1B"},
        {"TruncLargeNum", L(123456789012345), "123.4T"},
        {"TruncLargeNum", Ls("1234567890123456"), "1234567890123456"},
        {"TruncLargeNum", Ls("twelve"), "twelve"},
        {"TruncLargeNum", Ls(""), ""},
        {"TruncLargeNum", Ls("1,234"), "1,234"},
        {"TruncLargeNum", Ls("-1234"), "-1.23K"},
        // Exponent forms are read as the number they stand for, not cut as text.
        {"TruncLargeNum", L(1e15), "1000000000000000"},
        {"TruncLargeNum", L(0.00001), "0"},
        {"TruncLargeNum", Ls("1.5E+03"), "1.5K"},
        {"TruncMeasurement", M(0), "0\u00B5m"},
        {"TruncMeasurement", M(0.0000005), "0.5\u00B5m"},
        {"TruncMeasurement", M(0.0005), "0.5mm"},
        {"TruncMeasurement", M(0.5), "0.5m"},
        {"TruncMeasurement", M(1000), "1000m"},
        {"TruncMeasurement", M(1500), "1.5Km"},
        {"TruncMeasurement", M(1234.5), "1.2345Km"},
        {"TruncMeasurement", M(2.5e6), "2Mm"},
        {"TruncMeasurement", M(1.5e9), "1.5KMm"},
        {"TruncMeasurement", M(-3), "-3000000\u00B5m"},
        {"TruncWeight", W(0.5), "0.5g"},
        {"TruncWeight", W(1000), "1000g"},
        {"TruncWeight", W(1500), "1.5Kg"},
        {"TruncWeight", W(2.5e6), "2t"},
        {"TruncWeight", W(0.0005), "0.5mg"},
        {"TruncWeight", W(0.0000005), "0.5\u00B5g"},
        {"TruncTime", T(0), ""},
        {"TruncTime", T(59), "59s "},
        {"TruncTime", T(60), "1m "},
        {"TruncTime", T(3600), "1h "},
        {"TruncTime", T(3661), "1h 1m 1s "},
        {"TruncTime", T(86400), "1d "},
        {"TruncTime", T(86460), "1d 1m "},
        {"TruncTime", T(90061), "1d 1h 1m "},
        {"TruncTime", T(172830), "2d "},
        {"TruncTime", T(-1), ""},
        {"TruncTime", T(-90061), ""},
        {"AddCommas", Cd(1234567.891), "1,234,567"},
        {"AddCommas", Cd(999.996), "1,000"},
        {"AddCommas", Cd(0.4), "0"},
        {"AddCommas", Cd(0.125), "0"},
        {"AddCommas", Cd(999.995), "1,000"},
        {"AddCommas", Cd(0.995), "0"},  // the double lies just below .995
        {"AddCommas", Cd(-1234.5), "-1,234"},
        {"AddCommas", Cd(-0.001), "0"},
        {"AddCommas", Cs("1234567"), "1,234,567"},
        {"AddCommas", Cs("1234.5678"), "1,234.5678"},
        {"AddCommas", Cs("123"), "123"},
        {"AddCommas", Cs(""), ""},
        {"AddCommas", Cs("-123456"), "-123,456"},
        {"TruncString", S("1234.5678", 2), "1234.56"},
        {"TruncString", S("1,234.5678", 2), "1234.56"},
        {"TruncString", S("12.3", 5), "12.3"},
        {"TruncString", S("12.345", 0), "12."},
        {"TruncString", S("12.345", -3), "12."},
        {"TruncString", S("1234", 2), "1234"},
        {"NumToLatitude", Lat(28.5721f), "28.5721\u00B0N"},
        {"NumToLatitude", Lat(-33.9f), "33.9\u00B0S"},
        {"NumToLatitude", Lat(0), "0\u00B0N"},
        {"NumToLongitude", Lon(-80.6f), "80.6\u00B0W"},
        {"NumToLongitude", Lon(151.2f), "151.2\u00B0E"},
        {"NumToLongitude", Lon(0), "0\u00B0E"},
    };
}

// A language whose numbers read 1.234.567,89: what a player's machine may be set to.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3 means groups of three digits, and the last group size given
    // repeats, so any stream that takes up this locale would write 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(TruncMethods, TableOfCases) {
    for (auto& c : Cases()) EXPECT_EQ(c.run(), c.expected) << c.operation;
    // The same texts whatever the process-wide locale says.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // The table is built again so that any text made while building it is also subject to the new
    // locale. The locale object owns the facet passed to it and deletes it, so there is nothing to
    // free here.
    for (auto& c : Cases())
        EXPECT_EQ(c.run(), c.expected) << c.operation << " (comma-decimal locale)";
    // The global locale outlives the test and would change number output elsewhere. Mismatches
    // above are recorded without leaving the function, so this line still runs after them.
    std::locale::global(previous);
}

TEST(NumberText, GeneralForms) {
    struct D {
        double value;
        const char* text;
    };
    // Doubles get up to 15 significant digits: 999999999999999.9 has 16, rounds up and switches to
    // 1E+15. Exponents start at 1e15 and below 0.0001, with at least two exponent digits. Negative
    // zero loses its sign.
    for (auto [v, t] : std::vector<D>{{0, "0"},
                                      {-0.0, "0"},
                                      {1.5, "1.5"},
                                      {-2.25, "-2.25"},
                                      {0.1, "0.1"},
                                      {1.0 / 3, "0.333333333333333"},
                                      {123456789012345, "123456789012345"},
                                      {999999999999999.9, "1E+15"},
                                      {1e15, "1E+15"},
                                      {1.5e20, "1.5E+20"},
                                      {0.0001, "0.0001"},
                                      {0.00001, "1E-05"},
                                      {1.25e-300, "1.25E-300"}})
        EXPECT_EQ(NumberText::General(v), t) << v;
    // Floats have their own overload with seven significant digits. Widened to double first, 0.1f
    // would show its stray digits as 0.100000001490116.
    EXPECT_EQ(NumberText::General(28.5721f), "28.5721");
    EXPECT_EQ(NumberText::General(-80.65f), "-80.65");
    EXPECT_EQ(NumberText::General(1234567.0f), "1234567");
    // Eight digits are one too many for a float, so the value is rounded to 1.234568 and gets an
    // exponent.
    EXPECT_EQ(NumberText::General(12345678.0f), "1.234568E+07");
    EXPECT_EQ(NumberText::General(0.1f), "0.1");
}

TEST(TruncMethods, TruncNumToDoubleReadsShortForms) {
    using TruncMethods::TruncNumToDouble;
    EXPECT_DOUBLE_EQ(TruncNumToDouble("999"), 999);
    EXPECT_DOUBLE_EQ(TruncNumToDouble("1.23K"), 1230);
    EXPECT_DOUBLE_EQ(TruncNumToDouble("12.34M"), 12340000);
    EXPECT_DOUBLE_EQ(TruncNumToDouble("123.4T"), 123400000000000);
    EXPECT_DOUBLE_EQ(TruncNumToDouble("1B"), 1e9);
    EXPECT_DOUBLE_EQ(TruncNumToDouble("1,234.5"), 1234.5);
    EXPECT_DOUBLE_EQ(TruncNumToDouble("-1.5K"), -1500);
    // EXPECT_EQ asks for the very same double, while the EXPECT_DOUBLE_EQ rows accept a
    // neighbouring value.
    EXPECT_EQ(TruncNumToDouble("0.1K"), 100);  // exact, not 0.1 * 1000
    // What TruncLargeNum writes reads back to the digits it kept.
    EXPECT_DOUBLE_EQ(TruncNumToDouble(TruncMethods::TruncLargeNum(123456789.0)), 123400000);
    // Suffixes are single capitals after at least one digit. An exponent is refused here, although
    // TruncLargeNum accepts one in its input.
    for (const char* bad : {"", "K", "1.2.3", "abc", "1KM", "1E+5", "1k", "--1", "1.5X"})
        EXPECT_THROW(TruncNumToDouble(bad), std::invalid_argument) << bad;
}

}  // namespace
