// The text forms of requests and answers, and what the debugging log keeps back.
#include <gtest/gtest.h>

#include "webservice/RequestText.h"

using namespace Webservice;

TEST(RequestTextTest, BodyHasOneQuestionMarkPerCharacter) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::vector<Case>{
             {"plain {\"a\":1}", "plain {\"a\":1}"},
             {"\xc3\xa9", "?"},          // two bytes, one letter
             {"\xe2\x82\xac!", "?!"},    // euro sign
             {"\xf0\x9f\x9a\x80", "?"},  // outside the basic plane
             {"\xff\xfe", "??"},         // bytes that start nothing
             {"\xc3", "?"},              // cut short
             {"\xe2\x82"
              "A",
              "??A"},                  // cut short before an ASCII letter
             {"\xed\xa0\x80", "???"},  // an encoded surrogate is not a character
             {std::string("a\0b", 3), std::string("a\0b", 3)},
             {"01234567\xc3\xa9"
              "89abcdefgh",
              "01234567?89abcdefgh"},                        // past the first eight bytes
             {"0123456789ab\xe2\x82\xac", "0123456789ab?"},  // in the ragged tail
         }) {
        EXPECT_EQ(ToAsciiBody(c.in), c.out) << c.in;
    }
}

TEST(RequestTextTest, AnswerHasOneQuestionMarkPerHighByte) {
    EXPECT_EQ(AnswerText("caf\xc3\xa9\x7f"), "caf??\x7f");
}

TEST(RequestTextTest, SecretMembersAreMasked) {
    EXPECT_EQ(
        RedactSecrets(
            R"({"PlayerName":"a","Password":"p\"w","TempPassword":"t","SessionToken":"s","X":1})"),
        R"({"PlayerName":"a","Password":"***","TempPassword":"***","SessionToken":"***","X":1})");
    // Only member names count: the same words inside a value or as a value stay.
    EXPECT_EQ(RedactSecrets(R"({"Note":"\"Password\":\"x\"","Password" : "y","K":"SessionToken"})"),
              R"({"Note":"\"Password\":\"x\"","Password" : "***","K":"SessionToken"})");
    EXPECT_EQ(RedactSecrets(R"({"Password":null,"SessionToken":""})"),
              R"({"Password":null,"SessionToken":"***"})");
    EXPECT_EQ(RedactSecrets("not json \"Password\""), "not json \"Password\"");
    EXPECT_EQ(RedactSecrets("{\"Password\":\"unterminated"), "{\"Password\":\"***\"");
}

TEST(RequestTextTest, LoginTokenIsMaskedOtherAnswersOnlyTheirSecrets) {
    EXPECT_EQ(RedactAnswer("ValidatePlayer", 200, "\"abc\""), "***");
    EXPECT_EQ(RedactAnswer("ValidatePlayer", 201, "\"abc\""), "***");
    EXPECT_EQ(RedactAnswer("ValidatePlayer", 404, "not found"), "not found");
    EXPECT_EQ(RedactAnswer("GetPlayer", 200, R"({"SessionToken":"t"})"),
              R"({"SessionToken":"***"})");
}
