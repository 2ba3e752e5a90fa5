// The one UTF-8 check the preferences, the folder names and the request bodies share.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Utf8.h"

namespace {

using engine::utf8::CharLength;
using engine::utf8::IsValid;

TEST(Utf8, WellFormedCharactersAndTheMalformedForms) {
    struct Case {
        std::string bytes;
        std::size_t length;  // of the character at 0; 0 when none starts there
    };
    const Case cases[] = {
        {"a", 1},
        {"\x7F", 1},
        {"\xC3\xA9", 2},          // é
        {"\xDF\xBF", 2},          // U+07FF
        {"\xE2\x82\xAC", 3},      // €
        {"\xED\x9F\xBF", 3},      // U+D7FF, just below the surrogates
        {"\xEF\xBF\xBF", 3},      // U+FFFF
        {"\xF0\x9F\x9A\x80", 4},  // rocket
        {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
        {"\x80", 0},              // a continuation byte alone
        {"\xC0\x80", 0},          // overlong NUL
        {"\xC1\xBF", 0},          // overlong
        {"\xE0\x80\x80", 0},      // overlong
        {"\xF0\x80\x80\x80", 0},  // overlong
        {"\xED\xA0\x80", 0},      // surrogate U+D800
        {"\xED\xBF\xBF", 0},      // surrogate U+DFFF
        {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
        {"\xE2\x82", 0},      // cut off
        {"\xC3\x41", 0},      // not followed by a continuation byte
        {"\xE2\x28\xA1", 0},  // second byte not a continuation
    };
    for (auto& c : cases) {
        EXPECT_EQ(CharLength(c.bytes, 0), c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(IsValid(c.bytes), c.length == c.bytes.size()) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, LengthsAlongAText) {
    std::string text = "a\xC3\xA9\xE2\x82\xAC\x80\xF0\x9F\x9A\x80";
    std::size_t expected[] = {1, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(CharLength(text, i), expected[i]) << i;
    EXPECT_EQ(CharLength(text, text.size()), 0u);
    EXPECT_FALSE(IsValid(text));
    text.erase(6, 1);
    EXPECT_TRUE(IsValid(text));
    EXPECT_TRUE(IsValid(""));
    // A long text goes through the validator's wide path.
    std::string longText(1000, 'x');
    longText += "\xC3\xA9";
    EXPECT_TRUE(IsValid(longText));
    longText += "\xC3";
    EXPECT_FALSE(IsValid(longText));
}

}  // namespace
