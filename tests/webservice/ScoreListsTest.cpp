// Reading score-list answers and the short forms of their scores.
#include <gtest/gtest.h>

#include <cmath>

#include "webservice/ScoreLists.h"

using namespace Webservice;

namespace {

TEST(ScoreListTest, SplitRemovesQuotesAndKeepsEmptyItems) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitScoreList("\"Ann;1234;Bob;999\""), (V{"Ann", "1234", "Bob", "999"}));
    // A separator at the end still opens an item, so "Ann;1;" gives three items, the last one
    // empty.
    EXPECT_EQ(SplitScoreList("\"Ann;1;\""), (V{"Ann", "1", ""}));
    EXPECT_EQ(SplitScoreList(""), (V{""}));
    EXPECT_EQ(SplitScoreList("a\"b;c"), (V{"ab", "c"}));
}

TEST(ScoreListTest, NumbersReadAsTheGameCultureWritesThem) {
    // A comma after a digit separates groups, so 1,234.5 reads as 1234.5, while ,5 below is
    // refused. 1e400 overflows to infinity and does not throw.
    const std::pair<const char*, double> good[] = {
        {"1234", 1234}, {"-12.5", -12.5}, {"+3", 3},   {" 7 ", 7}, {"1,234.5", 1234.5},
        {"1e3", 1000},  {"2.5E-1", 0.25}, {".5", 0.5}, {"5.", 5},  {"1e400", INFINITY}};
    for (auto [text, value] : good) EXPECT_EQ(ParseDouble(text), value) << text;
    // NaN is unequal to itself, so it cannot stand in the table above.
    EXPECT_TRUE(std::isnan(ParseDouble("NaN")));
    for (const char* bad :
         {"", " ", "abc", "12a", "1.2.3", ",5", "0x10", "1e", "1 2", "--1", "1,5e"})
        EXPECT_THROW(ParseDouble(bad), std::invalid_argument) << bad;
    EXPECT_EQ(ParseFloat("12345"), 12345.0f);
}

TEST(ScoreListTest, FirstCharactersKeepsWholeCharacters) {
    EXPECT_EQ(FirstCharacters("ABCDEFGHIJKLMNOPQRST", 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(FirstCharacters("short", 16), "short");
    // The limit counts characters, not bytes: in UTF-8 these two letters take four bytes.
    EXPECT_EQ(FirstCharacters("ÄÖÜ", 2), "ÄÖ");
    EXPECT_EQ(FirstCharacters("1234567", 6), "123456");
}

TEST(ScoreListTest, TimedTestSecondsRoundToTwoPlacesTiesToEven) {
    // Scores are thousandths of a second. 12345 is 12.345 and ties down to 12.34, while 12355 ties
    // up to 12.36, both times to the even digit.
    const std::pair<const char*, const char*> cases[] = {
        {"12345", "12.34"},  // 12.345: the tie goes to the even digit
        {"12355", "12.36"},
        {"12000", "12"},  // no places added
        {"12500", "12.5"},
        {"12305", "12.30"},  // the rounded value keeps its two places
        {"12399", "12.40"},
        {"1", "0.00"},
        {"0", "0"},
        {"999", "1.00"},
        {"-1500", "-1.5"},
        {"123456789", "123456.8"},  // seven significant digits
        {"1e12", "1000000000"},
    };
    for (auto [score, seconds] : cases) EXPECT_EQ(TimedTestSeconds(score), seconds) << score;
    // 1e39 fits a double but not a float. NaN is refused here although ParseDouble reads it.
    for (const char* bad : {"abc", "NaN", "Infinity", "1e39"})
        EXPECT_THROW(TimedTestSeconds(bad), std::invalid_argument) << bad;
}

}  // namespace
