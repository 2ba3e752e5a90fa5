// Password hashes in the standard encoded form, so other argon2 tools read ours and we read theirs.
#include <argon2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "service/Json.h"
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

// However many callers hash at once, no more workers run (each holding its memory) than the
// limit; a caller that waits past the deadline is refused with 503 rather than kept hanging; and
// the workers end, memory and all, once idle.
TEST(Passwords, HashesRunOnABoundedPoolThatEmptiesWhenIdle) {
    service::HashPoolSettings pool;
    pool.Workers = 2;
    pool.QueueSeconds = 30;
    pool.IdleSeconds = 0.2;
    service::Passwords passwords({4096, 2, 1}, pool);
    std::string hash = passwords.Hash("pw");
    std::vector<std::thread> callers;
    std::atomic<int> good{0};
    for (int i = 0; i < 12; ++i)
        callers.emplace_back([&] { good += passwords.Verify(hash, "pw") ? 1 : 0; });
    int mostRunning = 0;
    for (int i = 0; i < 50; ++i) {
        mostRunning = std::max(mostRunning, passwords.Figures().Running);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& t : callers) t.join();
    EXPECT_EQ(good, 12);
    EXPECT_LE(mostRunning, 2);
    auto f = passwords.Figures();
    EXPECT_EQ(f.Workers, 2);
    EXPECT_EQ(f.Hashes, 13u);
    EXPECT_EQ(f.Queued, 0);
    for (int i = 0; i < 200 && passwords.Figures().Running > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(passwords.Figures().Running, 0);
    // A pool that has emptied starts again on demand.
    EXPECT_TRUE(passwords.Verify(hash, "pw"));

    pool.Workers = 1;
    pool.QueueSeconds = 0.02;
    service::Passwords slow({64 * 1024, 4, 1}, pool);
    std::string slowHash = slow.Hash("pw");
    std::thread busy([&] { (void)slow.Verify(slowHash, "pw"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int refused = 0;
    try {
        (void)slow.Verify(slowHash, "pw");
    } catch (const service::ApiError& e) {
        refused = e.status;
    }
    busy.join();
    EXPECT_EQ(refused, 503);
    EXPECT_EQ(slow.Figures().TimedOut, 1u);
}

}  // namespace
