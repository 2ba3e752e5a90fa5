// The SQLite file under writers and readers that never pause together: its log is checkpointed
// and started afresh on the way, so it does not grow without end (which slowed every read and
// write, and each start after a kill, which reads all of it).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "Harness.h"
#include "service/SqliteStorage.h"

namespace {

using namespace service;

constexpr std::uintmax_t MiB = 1 << 20;

std::uintmax_t LogSize(const std::filesystem::path& db) {
    std::error_code ec;
    auto size = std::filesystem::file_size(db.string() + "-wal", ec);
    return ec ? 0 : size;
}

TEST(SqliteStorageTest, TheLogStaysBoundedUnderWritersAndReadersThatNeverPause) {
    testing_support::TempDir temp;
    const auto file = temp.Path() / "vantor.db";
    std::atomic<std::uintmax_t> largest{0};
    {
        // A small limit shows it in a short run.
        SqliteStorage store(file, 4 * MiB);
        PlayerRow p;
        p.Id = "00000000-0000-4000-a000-000000000001";
        p.Name = "Ann";
        p.LastActionTime = "\"0001-01-01T00:00:00\"";
        p.CurrentEvent = "\"Launch\"";
        p.PasswordHash = "x";
        ASSERT_EQ(store.CreatePlayer(p, 1), CreatePlayerResult::Created);

        std::atomic<bool> stop{false};
        std::vector<std::thread> readers;
        for (int r = 0; r < 2; ++r)
            readers.emplace_back([&, r] {
                for (int i = 0; !stop; ++i)
                    store.RankHighScores("S" + std::to_string((i + r) % 50), true, 10);
            });
        // About 180 MiB of log unchecked.
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w)
            writers.emplace_back([&, w] {
                for (int i = 0; i < 4000; ++i) {
                    store.InsertHighScore(p.Id, "S" + std::to_string((i * 4 + w) % 50), double(i),
                                          std::to_string(i), "", 1);
                    if (i % 50 == 0) {
                        std::uintmax_t now = LogSize(file), seen = largest;
                        while (now > seen && !largest.compare_exchange_weak(seen, now)) {
                        }
                    }
                }
            });
        for (auto& t : writers) t.join();
        stop = true;
        for (auto& t : readers) t.join();
        EXPECT_EQ(store.RankHighScores("S0", true, 10).size(), 1u);
    }
    EXPECT_LE(largest.load(), 64 * MiB);
}

}  // namespace
