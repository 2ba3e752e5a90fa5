// A mail subject beyond ASCII is sent as RFC 2047 encoded-words that any mail reader decodes back
// to the same text.
#include <simdjson.h>

#include <regex>

#include "ServiceFixture.h"
#include "engine/crypto/Crypto.h"
#include "service/Mailer.h"

namespace {

using service_tests::ServiceTest;

// The Subject field of a composed message, folded lines and all.
std::string SubjectField(const std::string& subject) {
    service::MailRow row{1, "feedback@example.org", "", subject, "text", false, 0};
    std::string m = service::Mailer::Compose(row, "service@example.org", "id@example.org", 0);
    auto start = m.find("\r\nSubject: ") + 2;
    auto end = m.find("\r\n", start);
    while (m.compare(end, 3, "\r\n ") == 0) end = m.find("\r\n", end + 2);
    return m.substr(start, end - start);
}

TEST(MailSubject, NonAsciiGoesAsEncodedWordsOfWholeCharacters) {
    struct Case {
        const char* what;
        std::string subject;
    };
    std::string longMix;
    for (int i = 0; i < 30; ++i) longMix += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x80";  // a é € 🚀
    const Case cases[] = {
        {"short",
         "Gr\xC3\xBC\xC3\x9F"
         "e aus K\xC3\xB6ln"},
        {"two-byte characters past one word", std::string(40, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"long mixed", longMix},
        {"line break inside", "caf\xC3\xA9\r\nBcc: someone@example.org"},
    };
    static const std::regex WORD(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)");
    for (const Case& c : cases) {
        std::string field = SubjectField(c.subject);
        ASSERT_EQ(field.rfind("Subject: =?UTF-8?B?", 0), 0u) << c.what << ": " << field;
        // Only folding breaks the field's lines; every other byte is printable ASCII.
        std::string unfolded = std::regex_replace(field, std::regex("\r\n "), " ");
        for (char ch : unfolded) ASSERT_TRUE(ch >= 0x20 && ch < 0x7f) << c.what << ": " << field;
        std::string decoded;
        std::size_t words = 0;
        for (std::sregex_iterator it(field.begin(), field.end(), WORD), end; it != end; ++it) {
            ++words;
            EXPECT_LE(it->length(0), 75) << c.what;
            auto bytes = engine::crypto::Base64Decode((*it)[1].str());
            ASSERT_TRUE(bytes) << c.what;
            // Each word alone is valid UTF-8: no character is split between two.
            EXPECT_TRUE(simdjson::validate_utf8(bytes->data(), bytes->size())) << c.what;
            decoded += *bytes;
        }
        EXPECT_GE(words, 1u);
        std::string expected = c.subject;
        for (auto& ch : expected)
            if (ch == '\r' || ch == '\n') ch = ' ';
        EXPECT_EQ(decoded, expected) << c.what;
    }
    EXPECT_EQ(SubjectField("Plain words"), "Subject: Plain words");
}

// The service keeps the first 200 bytes of a feedback subject, cut at a character's start.
TEST_F(ServiceTest, FeedbackSubjectIsCutBetweenCharacters) {
    std::string subject = std::string(199, 's') + "\xC3\xA9" + "tail";
    ASSERT_EQ(Post("SendMail", R"({"email":"player@example.org","subject":)" +
                                   service_tests::Q(subject) + R"(,"body":"b"})")
                  .status,
              200);
    auto rows = Query("SELECT subject FROM outbox");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "[Vantor feedback] " + std::string(199, 's'));
}

}  // namespace
