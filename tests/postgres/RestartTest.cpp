// The database server killed and started again under a running storage: connections that died
// while idle in the pool fail no call, and a server that is really down fails calls at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PgServer.h"
#include "service/PgStorage.h"

namespace {

using namespace service;

constexpr int POOL = 4;

// Backends connected to the database, counted from a connection of the test's own.
long Backends(const std::string& url) {
    PGconn* c = PQconnectdb(url.c_str());
    PGresult* r = PQexec(c,
                         "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                         "AND pid <> pg_backend_pid()");
    long n = PQntuples(r) == 1 ? std::atol(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    PQfinish(c);
    return n;
}

TEST(RestartTest, PooledConnectionsThatDiedIdleFailNoCallAfterTheServerRestarts) {
    auto server = pg_tests::PgServer::StartOwn();
    if (!server) GTEST_SKIP() << "PostgreSQL tests skipped: " << pg_tests::PgServer::Why();
    std::string url = server->NewDatabase();
    PgStorage store(url, POOL);
    // Calls in parallel until every connection of the pool is open.
    for (int round = 0; round < 50 && Backends(url) < POOL + 1; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 2 * POOL; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 20; ++i) store.Ping();
            });
        for (auto& t : threads) t.join();
    }
    // The pool's and the one that listens for the other processes' ranked writes.
    ASSERT_EQ(Backends(url), POOL + 1);

    server->Crash();
    // Down: a call fails (and is not taken for a dead connection of the pool to retry on).
    EXPECT_THROW(store.RecordGuestLogin("machine", "0.9.42", "127.0.0.1", 1), std::runtime_error);
    ASSERT_TRUE(server->Restart()) << server->Logs();

    // One write after another takes each pooled connection in turn: none of them may fail.
    for (int i = 0; i < 2 * POOL; ++i)
        EXPECT_NO_THROW(store.RecordGuestLogin("machine", "0.9.42", "127.0.0.1", 100 + i))
            << "write " << i << " after the restart";
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2 * POOL; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                try {
                    store.ForgetEvents("login", "nobody");
                } catch (const std::exception&) {
                    ++failed;
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
}

}  // namespace
