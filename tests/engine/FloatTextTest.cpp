// Floating-point texts: the same bytes as the standard library's floating-point to_chars and
// from_chars, which the browser build's library lacks. Literal tables run everywhere; where the
// library has them, the standard functions themselves are the reference over millions of values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/core/FloatText.h"

namespace {

using engine::FixedToChars;
using engine::NumberFromChars;
using engine::NumberToChars;
using engine::ScientificToChars;

// T stays a float or a double all the way into NumberToChars, because the shortest digits depend
// on the type: 0.7f gives "0.7", while the same value widened to a double would need
// "0.699999988079071". The string ends at r.ptr, so a test compares exactly the bytes written.
template <class T>
std::string Shortest(T v) {
    // Giving the writer exactly this much room also tests the constant: a text that did not fit
    // would fail the check of r.ec.
    char buf[engine::SHORTEST_NUMBER_ROOM];
    auto r = NumberToChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// A precision of -1 asks for the shortest digits that read back as v; zero or more is the count of
// digits after the point.
template <class T>
std::string Scientific(T v, int precision) {
    char buf[400];
    auto r = ScientificToChars(buf, buf + sizeof buf, v, precision);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

std::string Fixed(double v, int precision) {
    // The longest fixed text asked for here is a sign, 309 integer digits, a point and 1080
    // decimals, 1391 characters in all. The buffer is shared between calls, but each call returns
    // its own copy.
    static char buf[1600];
    auto r = FixedToChars(buf, buf + sizeof buf, v, precision);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// The smallest subnormal, about 4.94e-324. numeric_limits::min() is the smallest normal double
// instead, and both ends appear in the table below.
double Min() {
    return std::numeric_limits<double>::denorm_min();
}
double Inf() {
    return std::numeric_limits<double>::infinity();
}

// The shorter of the fixed and scientific forms wins. 100000 takes six characters against five for
// "1e+05", so it turns scientific; 123456 stays fixed because "1.23456e+05" is longer; 0.001 ties
// with "1e-03" and stays fixed.
TEST(FloatText, ShortestDoubleTexts) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.3, "0.3"},
        {1.0 / 3, "0.3333333333333333"},
        {10000, "10000"},  // a tie keeps the fixed form
        {100000, "1e+05"},
        {123456, "123456"},
        {1e15, "1e+15"},
        {1e16, "1e+16"},
        {123456789012345680000.0, "123456789012345683968"},  // fixed: the exact integer
        {3e15 + 1, "3000000000000001"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {0.00012, "0.00012"},
        {1e-05, "1e-05"},
        {1.5e-07, "1.5e-07"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {Min() * 3, "1.5e-323"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
        {9007199254740993.0, "9007199254740992"},
        {Inf(), "inf"},
        {-Inf(), "-inf"},
        {std::nan(""), "nan"},
        {-std::nan(""), "-nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shortest(c.value), c.text) << c.text;
}

// A fixed text of a large integer gives its exact digits, not the shortest ones padded with zeros:
// 2.4798549e11f becomes "247985487872", which at 12 characters still beats the 13 of
// "2.4798549e+11".
TEST(FloatText, ShortestFloatTexts) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.7f, "0.7"},
        {28.57f, "28.57"},
        {1e5f, "1e+05"},
        {16777216.0f, "16777216"},
        {2.4798549e11f, "247985487872"},
        {3.4028235e38f, "3.4028235e+38"},
        {1e-45f, "1e-45"},
        {-0.0f, "-0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shortest(c.value), c.text) << c.text;
}

TEST(FloatText, PrecisionForms) {
    EXPECT_EQ(Scientific(1234.5, -1), "1.2345e+03");
    EXPECT_EQ(Scientific(0.0, -1), "0e+00");
    EXPECT_EQ(Scientific(1e-300, -1), "1e-300");
    EXPECT_EQ(Scientific(1234.5, 2), "1.23e+03");
    EXPECT_EQ(Scientific(0.5, 0), "5e-01");
    EXPECT_EQ(Scientific(2.5, 0), "2e+00");  // to nearest, ties to even on the exact value
    EXPECT_EQ(Scientific(28.57f, 14), "2.85699996948242e+01");
    EXPECT_EQ(Scientific(-Inf(), 3), "-inf");
    // 0.125 is exactly representable, so this is a true tie between 0.12 and 0.13, and the even
    // last digit wins. The same rule takes -1.5 to -2 on the next line.
    EXPECT_EQ(Fixed(0.125, 2), "0.12");
    EXPECT_EQ(Fixed(-1.5, 0), "-2");
    // Twenty decimals reach past the shortest digits and show the stored double, which lies
    // slightly above 0.1.
    EXPECT_EQ(Fixed(0.1, 20), "0.10000000000000000555");
    std::string tiny = Fixed(Min(), 1080);
    // "0." and 1080 decimals make 1082 characters.
    EXPECT_EQ(tiny.size(), 1082u);
    EXPECT_EQ(tiny.substr(0, 12), "0.0000000000");
    // The first non-zero digit of 4.94e-324 is the 324th decimal. With two characters for "0."
    // before the decimals, it stands at index 2 + 323 = 325.
    EXPECT_EQ(tiny.substr(325, 10), "4940656458");
}

TEST(FloatText, ShortBuffersAreRefused) {
    char buf[8];
    // Five characters fit exactly, so no room may be demanded for a terminator.
    EXPECT_EQ(NumberToChars(buf, buf + 5, 100000.0).ec, std::errc());  // "1e+05"
    EXPECT_EQ(NumberToChars(buf, buf + 4, 100000.0).ec, std::errc::value_too_large);
    EXPECT_EQ(NumberToChars(buf, buf + 3, -Inf()).ec, std::errc::value_too_large);
    EXPECT_EQ(ScientificToChars(buf, buf + 8, 1.0, 5).ec, std::errc::value_too_large);
    // "1.0000000" has nine characters, one more than the buffer holds.
    EXPECT_EQ(FixedToChars(buf, buf + 8, 1.0, 7).ec, std::errc::value_too_large);
}

// The used count is where reading stopped. An exponent without digits is left unread, so "1e" uses
// one character; a number out of range is still consumed whole; an invalid text consumes nothing.
// 4e-324 rounds up to the smallest subnormal, whereas 2e-324 lies below half of it and is out of
// range.
TEST(FloatText, ReadsWhatFromCharsReads) {
    struct Case {
        const char* text;
        std::errc ec;
        int used;
        double value;  // for a success
    } cases[] = {
        {"0.1", std::errc(), 3, 0.1},
        {"-.5", std::errc(), 3, -0.5},
        {"5.", std::errc(), 2, 5},
        {"1e", std::errc(), 1, 1},
        {"1e+", std::errc(), 1, 1},
        {"2E-3x", std::errc(), 4, 0.002},
        {"0x10", std::errc(), 1, 0},
        {"4e-324", std::errc(), 6, Min()},
        {"0e999999", std::errc(), 8, 0},
        {"1e400", std::errc::result_out_of_range, 5, 0},
        {"-1e400", std::errc::result_out_of_range, 6, 0},
        {"2e-324", std::errc::result_out_of_range, 6, 0},
        {"inf", std::errc(), 3, Inf()},
        {"-INFINITY", std::errc(), 9, -Inf()},
        {"infinit", std::errc(), 3, Inf()},
        {"-", std::errc::invalid_argument, 0, 0},
        {".", std::errc::invalid_argument, 0, 0},
        {"+1", std::errc::invalid_argument, 0, 0},
        {" 1", std::errc::invalid_argument, 0, 0},
        {"", std::errc::invalid_argument, 0, 0},
    };
    for (const auto& c : cases) {
        // A value no case expects, so the last check can tell that a failed read left the output
        // untouched.
        double value = -777;
        auto r = NumberFromChars(c.text, c.text + std::strlen(c.text), value);
        EXPECT_EQ(r.ec, c.ec) << c.text;
        EXPECT_EQ(r.ptr - c.text, c.used) << c.text;
        EXPECT_EQ(value, c.ec == std::errc() ? c.value : -777) << c.text;
    }
    for (const char* text : {"nan", "NaN(a_b9)", "nan(ab"}) {
        double value = 0;
        auto r = NumberFromChars(text, text + std::strlen(text), value);
        EXPECT_TRUE(std::isnan(value)) << text;
        // Without its closing bracket the "(ab" is not part of the NaN, so only the first three
        // characters are used.
        EXPECT_EQ(r.ptr - text, std::string(text) == "nan(ab" ? 3 : int(std::strlen(text)));
    }
    // A float's own range and rounding, not a double's narrowed.
    float f = -7;
    // Easily within a double's range, but beyond the point where rounding to a float still gives
    // the largest finite float.
    const char* big = "3.4028236e38";
    EXPECT_EQ(NumberFromChars(big, big + std::strlen(big), f).ec, std::errc::result_out_of_range);
    EXPECT_EQ(f, -7);
    // The final 1 is too small for a double to hold. Rounding to a double first would land exactly
    // on the half-way point, and the tie would then go to the even 1.0f; rounding once gives the
    // next float up.
    const char* near = "1.00000005960464477539062500001";  // just above the half-way point
    NumberFromChars(near, near + std::strlen(near), f);
    EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
}

#if defined(__cpp_lib_to_chars)
// The standard library is the reference: random bit patterns cover every exponent, sign,
// subnormals, infinities and NaNs.
template <class T, class Bits>
void CompareWithStandard(int count, std::uint64_t seed) {
    // A fixed seed makes each run test the same values, so a failure can be repeated.
    std::mt19937_64 random(seed);
    char mine[400];
    char theirs[400];
    for (int i = 0; i < count; ++i) {
        // For a float this keeps the low 32 bits. Bits must be as large as T, because the copy
        // below takes sizeof v bytes from it.
        Bits bits = Bits(random());
        T v;
        std::memcpy(&v, &bits, sizeof v);
        auto a = NumberToChars(mine, mine + sizeof mine, v);
        auto b = std::to_chars(theirs, theirs + sizeof theirs, v);
        ASSERT_EQ(std::string(mine, a.ptr), std::string(theirs, b.ptr)) << bits;
        if (i % 16 == 0) {
            // This draws from the same generator as the values, so changing how often it runs
            // changes the values tested after it.
            int precision = int(random() % 20);
            a = ScientificToChars(mine, mine + sizeof mine, v, precision);
            b = std::to_chars(theirs, theirs + sizeof theirs, v, std::chars_format::scientific,
                              precision);
            ASSERT_EQ(std::string(mine, a.ptr), std::string(theirs, b.ptr)) << bits;
            a = ScientificToChars(mine, mine + sizeof mine, v);
            b = std::to_chars(theirs, theirs + sizeof theirs, v, std::chars_format::scientific);
            ASSERT_EQ(std::string(mine, a.ptr), std::string(theirs, b.ptr)) << bits;
        }
        if (i % 4 == 0) {
            // Read back the text, and shortened or lengthened variants of it.
            std::string text(theirs, b.ptr);
            // The variants cut a number in the middle or extend it: "1e+100" with a 9 added
            // becomes "1e+1009", which is out of range, and a "1e7" after an existing exponent
            // leaves an "e7" that must not be consumed.
            for (std::string t :
                 {text, text.substr(0, text.size() / 2), text + "1e7", text + "9"}) {
                // Both start equal, so when both reads fail the comparison below also checks that
                // neither changed its output.
                T x = 1, y = 1;
                auto ra = NumberFromChars(t.data(), t.data() + t.size(), x);
                auto rb = std::from_chars(t.data(), t.data() + t.size(), y);
                ASSERT_EQ(ra.ec, rb.ec) << t;
                ASSERT_EQ(ra.ptr, rb.ptr) << t;
                // Comparing bytes tells -0 from 0, which == would not. NaNs are compared only as
                // NaNs, whatever their bits.
                ASSERT_TRUE((std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0)
                    << t;
            }
        }
    }
}

TEST(FloatText, DoublesAsTheStandardLibrary) {
    CompareWithStandard<double, std::uint64_t>(2000000, 1);
}
TEST(FloatText, FloatsAsTheStandardLibrary) {
    CompareWithStandard<float, std::uint32_t>(2000000, 2);
}

TEST(FloatText, ShortDecimalsAndFixedFormAsTheStandardLibrary) {
    // Values people write (few digits, any exponent) sit on the fixed/scientific boundaries.
    std::mt19937_64 random(3);
    char mine[1600];
    char theirs[1600];
    for (int i = 0; i < 200000; ++i) {
        // Integers from 0 to 99999 with exponents from -30 to 29. The largest, about 1e34, still
        // fits a float, so the narrowing below stays finite.
        std::string text =
            std::to_string(random() % 100000) + "e" + std::to_string(int(random() % 60) - 30);
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        auto a = NumberToChars(mine, mine + sizeof mine, v);
        auto b = std::to_chars(theirs, theirs + sizeof theirs, v);
        ASSERT_EQ(std::string(mine, a.ptr), std::string(theirs, b.ptr)) << text;
        float f = float(v);
        a = NumberToChars(mine, mine + sizeof mine, f);
        b = std::to_chars(theirs, theirs + sizeof theirs, f);
        ASSERT_EQ(std::string(mine, a.ptr), std::string(theirs, b.ptr)) << text;
    }
    for (int i = 0; i < 300; ++i) {
        std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        // No finite double has more than 1074 decimals, so 1080 shows each value exactly, with
        // zeros at the end.
        auto a = FixedToChars(mine, mine + sizeof mine, v, 1080);
        auto b = std::to_chars(theirs, theirs + sizeof theirs, v, std::chars_format::fixed, 1080);
        ASSERT_EQ(a.ec, b.ec) << bits;
        if (a.ec == std::errc()) {
            ASSERT_EQ(std::string(mine, a.ptr), std::string(theirs, b.ptr)) << bits;
        }
    }
}
#endif

}  // namespace
