// Password hashes in the standard encoded form, so other argon2 tools read ours and we read theirs.
#include <argon2.h>
#include <gtest/gtest.h>

#include "service/Passwords.h"

namespace {

TEST(Passwords, EncodedFormIsTheStandardOne) {
    service::Passwords passwords({1024, 2, 1});
    std::string ours = passwords.Hash("correct horse");
    EXPECT_EQ(ours.rfind("$argon2id$v=19$m=1024,t=2,p=1$", 0), 0u) << ours;
    EXPECT_EQ(argon2id_verify(ours.c_str(), "correct horse", 13), ARGON2_OK);
    EXPECT_NE(argon2id_verify(ours.c_str(), "correct horsE", 13), ARGON2_OK);
    EXPECT_TRUE(passwords.Verify(ours, "correct horse"));
    EXPECT_FALSE(passwords.Verify(ours, "correct horsE"));
    EXPECT_NE(passwords.Hash("correct horse"), ours);  // a new salt each time

    char theirs[256];
    ASSERT_EQ(
        argon2id_hash_encoded(1, 2048, 2, "pw", 2, "saltsaltsalt", 12, 24, theirs, sizeof theirs),
        ARGON2_OK);
    EXPECT_TRUE(passwords.Verify(theirs, "pw"));
    EXPECT_FALSE(passwords.Verify(theirs, "pW"));
}

TEST(Passwords, DamagedHashesNeverVerify) {
    service::Passwords passwords({1024, 1, 1});
    std::string good = passwords.Hash("pw");
    for (std::string bad :
         {std::string(), std::string("pw"),
          std::string("$argon2i$v=19$m=1024,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"),
          good.substr(0, good.size() - 4),
          std::string("$argon2id$v=19$m=99999999,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"),
          std::string("$argon2id$v=19$m=1024,t=0,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"),
          std::string("$argon2id$v=19$m=1024,t=1,p=1$!!!$aGFzaGhhc2hoYXNoaGFzaA")})
        EXPECT_FALSE(passwords.Verify(bad, "pw")) << bad;
}

// An unknown player's check must cost a full hash with our parameters: the digest it runs
// against decodes as standard argon2id (a malformed one would be refused before any work).
TEST(Passwords, UnknownPlayersAreCheckedAgainstAWellFormedDigestThatNothingMatches) {
    service::Passwords passwords({1024, 2, 1});
    const std::string& dummy = passwords.UnknownPlayerHash();
    EXPECT_EQ(dummy.rfind("$argon2id$v=19$m=1024,t=2,p=1$", 0), 0u) << dummy;
    EXPECT_EQ(dummy.size(), passwords.Hash("pw").size());
    EXPECT_EQ(argon2id_verify(dummy.c_str(), "pw", 2), ARGON2_VERIFY_MISMATCH);
    EXPECT_NE(service::Passwords({1024, 2, 1}).UnknownPlayerHash(), dummy);
}

}  // namespace
