// The storage calls against both storages from one suite: SQLite in a temporary file and a
// database on the tests' own PostgreSQL server.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "Harness.h"
#include "PgServer.h"
#include "service/PgStorage.h"
#include "service/SqliteStorage.h"

namespace {

using namespace service;

// The suite's parameter: the fixture branches on it wherever the two databases must be opened or
// read in different ways, so the test bodies can stay the same for both.
enum class Kind { Sqlite, Postgres };

// Gives a test a storage on an empty database and remembers where that database is (`temp` or
// `dbUrl`), so that `Reopen` and `Count` can reach the same data through connections of their own.
class StorageTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        if (GetParam() == Kind::Sqlite) {
            temp = std::make_unique<testing_support::TempDir>();
            store = std::make_unique<SqliteStorage>(temp->Path() / "vantor.db");
        } else {
            // The macro declares `url` as a local and may return from `SetUp` with a skip, in
            // which case GoogleTest does not run the test body and `store` stays null. The URL is
            // copied to `dbUrl` because `Reopen` and `Count` need it later.
            PG_DATABASE_OR_SKIP(url);
            dbUrl = url;
            store = std::make_unique<PgStorage>(url, 8);
        }
    }
    // The same database opened again, as a second process would.
    std::unique_ptr<Storage> Reopen() {
        // The new storage lives beside `store`, not in place of it, so a test can use both at once
        // as two competing openers.
        if (GetParam() == Kind::Sqlite)
            return std::make_unique<SqliteStorage>(temp->Path() / "vantor.db");
        return std::make_unique<PgStorage>(dbUrl, 4);
    }
    // One number straight from the database, for what the interface does not show.
    long Count(const char* sql) {
        // Stays -1 when the query fails or gives no row, so a broken query can't pass for a count
        // of 0.
        long n = -1;
        if (GetParam() == Kind::Sqlite) {
            sqlite3* db = nullptr;
            // Read-only, so the check can't change what it looks at.
            sqlite3_open_v2((temp->Path() / "vantor.db").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr);
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                n = long(sqlite3_column_int64(s, 0));
            // The statement goes before the connection, since sqlite3_close refuses while a
            // statement is still open. Finalizing the null left by a failed prepare does nothing.
            sqlite3_finalize(s);
            sqlite3_close(db);
        } else {
            PGconn* c = PQconnectdb(dbUrl.c_str());
            PGresult* r = PQexec(c, sql);
            // A failed query has no rows and leaves `n` at -1. The value's text belongs to the
            // result, so it is converted before PQclear.
            if (PQntuples(r) == 1) n = std::atol(PQgetvalue(r, 0, 0));
            PQclear(r);
            PQfinish(c);
        }
        return n;
    }
    // A row with the fields the tests need. The time and the event hold their quotes as part of
    // the value, and the hash follows from the name ("Ann" gives "hash-Ann"), so a test can tell
    // it again later.
    PlayerRow Player(const std::string& id, const std::string& name, const std::string& email) {
        PlayerRow p;
        p.Id = id;
        p.Name = name;
        p.RegisteredTo = email;
        p.LastActionTime = "\"0001-01-01T00:00:00\"";
        p.CurrentEvent = "\"Launch\"";
        p.PasswordHash = "hash-" + name;
        return p;
    }

    // Members are destroyed in reverse order, so `store` closes its database before `temp` goes.
    // Keep `store` declared after `temp`.
    std::unique_ptr<testing_support::TempDir> temp;
    std::string dbUrl;
    std::unique_ptr<Storage> store;
};

TEST_P(StorageTest, PlayersAreUniqueByNameAndAddressWithoutRegardToCase) {
    ASSERT_EQ(store->CreatePlayer(Player("a", "Ann", "ann@example.org"), 1),
              CreatePlayerResult::Created);
    struct Case {
        const char* name;
        const char* email;
        CreatePlayerResult expected;
    };
    // The rows run in order against the same database. The third clashes on both name and address,
    // and the name is what gets reported. The last succeeds only if the second, refused for its
    // address, left no "Bob" behind.
    for (const Case& c : {Case{"ANN", "new@example.org", CreatePlayerResult::NameTaken},
                          Case{"Bob", "Ann@Example.org", CreatePlayerResult::EmailTaken},
                          Case{"ann", "ANN@example.org", CreatePlayerResult::NameTaken},
                          Case{"Bob", "bob@example.org", CreatePlayerResult::Created}})
        EXPECT_EQ(
            store->CreatePlayer(Player(std::string("id-") + c.name + c.email, c.name, c.email), 2),
            c.expected)
            << c.name << " " << c.email;
    auto byName = store->FindPlayerByName("aNN");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->Id, "a");
    auto byEmail = store->FindPlayerByEmail("ANN@EXAMPLE.ORG");
    ASSERT_TRUE(byEmail);
    EXPECT_EQ(byEmail->Name, "Ann");
    EXPECT_FALSE(store->FindPlayerByName("Nobody"));
    // Both players here have an address, so an empty one must match neither.
    EXPECT_FALSE(store->FindPlayerByEmail(""));
}

TEST_P(StorageTest, ProgressAndPasswordsRoundTrip) {
    store->CreatePlayer(Player("a", "Ann", "ann@example.org"), 1);
    PlayerRow p = *store->FindPlayerByName("Ann");
    // Too large for 32 bits, so a narrower column or conversion on the way would show.
    p.Credits = 1234567890123;
    p.Reputation = -5;
    p.PreviousEvents = R"(["Launch","Dock"])";
    p.Version = "0.9.42 é";
    store->UpdateProgress(p);
    // Comes after the full update on purpose: it must cut the two events to one and leave the
    // credits, reputation and version just written as they are.
    store->UpdatePreviousEvents("a", R"(["Launch"])");
    // Read through a second opener, so the values come from the database and not from anything
    // `store` holds. The row is copied out, as the reopened storage is destroyed at the end of
    // this statement.
    auto back = *Reopen()->FindPlayerByName("Ann");
    EXPECT_EQ(back.Credits, 1234567890123);
    EXPECT_EQ(back.Reputation, -5);
    EXPECT_EQ(back.PreviousEvents, R"(["Launch"])");
    EXPECT_EQ(back.Version, "0.9.42 é");
    EXPECT_EQ(back.PasswordHash, "hash-Ann");

    // The last argument is when the password lapses: with 100 it is refused at 100 and accepted at
    // 99. The two refused tries must not use it up, or the third would fail.
    store->SetTempPassword("a", "temp", 100);
    EXPECT_FALSE(store->TakeTempPassword("a", "other", 50));
    EXPECT_FALSE(store->TakeTempPassword("a", "temp", 100));  // lapsed
    EXPECT_TRUE(store->TakeTempPassword("a", "temp", 99));
    EXPECT_FALSE(store->TakeTempPassword("a", "temp", 99));  // once only
    store->SetTempPassword("a", "temp2", 100);
    // A new password cancels a pending temporary one: "temp2" is refused at 10, long before it
    // would lapse at 100.
    store->SetPasswordHash("a", "new");
    EXPECT_FALSE(store->TakeTempPassword("a", "temp2", 10));
    EXPECT_EQ(store->FindPlayerByName("Ann")->PasswordHash, "new");
}

TEST_P(StorageTest, OneSessionPerPlayer) {
    store->CreatePlayer(Player("a", "Ann", ""), 1);
    EXPECT_FALSE(store->Session("a"));
    store->ReplaceSession("a", "first", 10);
    // Replaces the first session instead of adding one, so the token read back below is "second".
    store->ReplaceSession("a", "second", 20);
    // LastSeen moves from 20 to 30, and the later touch with 25 must leave it at 30.
    store->TouchSession("a", 30);
    store->TouchSession("a", 25);  // never back in time
    auto s = Reopen()->Session("a");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->TokenHash, "second");
    EXPECT_EQ(s->LastSeen, 30);
}

TEST_P(StorageTest, EventsAreCountedWithinTheirWindowUpToTheLimit) {
    // The arguments are kind, key, time, window and limit. These three events, at 100, 101 and
    // 102, fill the limit of 3 within a window of 10.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(store->CountEvent("mail", "1.2.3.4", 100 + i, 10, 3));
    // A refused event is not counted. If it were, 101, 102 and 105 would still fill the window at
    // 110, and the call there would be refused too.
    EXPECT_FALSE(store->CountEvent("mail", "1.2.3.4", 105, 10, 3));
    EXPECT_TRUE(store->CountEvent("mail", "5.6.7.8", 105, 10, 3));   // another key
    EXPECT_TRUE(store->CountEvent("point", "1.2.3.4", 105, 10, 3));  // another kind
    // The first event ages out at 110: one place free.
    EXPECT_TRUE(store->CountEvent("mail", "1.2.3.4", 110, 10, 3));
    // Now 101, 102 and 110 fill the window again.
    EXPECT_FALSE(store->CountEvent("mail", "1.2.3.4", 110, 10, 3));
    store->ForgetEvents("mail", "1.2.3.4");
    EXPECT_TRUE(store->CountEvent("mail", "1.2.3.4", 110, 10, 3));
    // A limit of 0 refuses even the first event of a key.
    EXPECT_FALSE(store->CountEvent("mail", "x", 110, 10, 0));
}

TEST_P(StorageTest, KeysLongPastArePrunedAsEventsComeIn) {
    for (int i = 0; i < 64; ++i)
        store->CountEvent("login", "name" + std::to_string(i), 1000, 900, 10);
    // Days later the next events sweep them out; a key counted then is kept.
    std::int64_t later = 1000 + 3 * 24 * 3600;
    // The limit of 100 is above the 64 calls, so none is refused. The old keys need only be gone
    // by the end of the loop, whichever call removes them.
    for (int i = 0; i < 64; ++i) store->CountEvent("login", "fresh", later, 900, 100);
    EXPECT_EQ(Count("SELECT count(*) FROM rate_events WHERE key LIKE 'name%'"), 0);
    EXPECT_GT(Count("SELECT count(*) FROM rate_events WHERE key = 'fresh'"), 0);
    // With the limit at 64 this is refused only if all 64 fresh events are still counted, which
    // shows that the sweep spared them.
    EXPECT_FALSE(store->CountEvent("login", "fresh", later, 900, 64));
}

TEST_P(StorageTest, ParallelEventsThroughTwoOpenersMeetTheLimitExactly) {
    // Two openers with connections of their own, so a limit kept in one storage's memory would not
    // hold here.
    auto other = Reopen();
    std::atomic<int> counted{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([&, i] {
            // Ten threads go to each opener. If each kept its own count, all 20 events would pass
            // the limit of 10. They share one time, so none ages out meanwhile.
            Storage& s = i % 2 ? *other : *store;
            if (s.CountEvent("login", "ann", 1000, 900, 10)) ++counted;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counted.load(), 10);
}

TEST_P(StorageTest, MiniGamesAreMadeOnce) {
    store->CreatePlayer(Player("a", "Ann", ""), 1);
    auto [first, made] = store->EnsureMiniGame("a", "Zorbit", "\"t1\"");
    EXPECT_TRUE(made);
    EXPECT_EQ(first.Lives, 5);
    // The second call finds the same game: the id stays, nothing is made, and only the login time
    // moves on to "t2".
    auto [again, madeAgain] = store->EnsureMiniGame("a", "Zorbit", "\"t2\"");
    EXPECT_FALSE(madeAgain);
    EXPECT_EQ(again.Id, first.Id);
    EXPECT_EQ(again.LastLogin, "\"t2\"");
}

TEST_P(StorageTest, ListsRankEachPlayersBestEntry) {
    for (auto [id, name] : {std::pair{"a", "Ann"}, {"b", "Bob"}, {"c", "Cid"}})
        store->CreatePlayer(Player(id, name, ""), 1);
    // The number decides the rank and the text beside it is what a list shows, so Cid's 40 comes
    // back as "40.0". Ann's two times make her best depend on the direction: 30 from the top, 5.5
    // from the bottom.
    store->InsertHighScore("a", "Time", 30, "30", "", 1);
    store->InsertHighScore("a", "Time", 5.5, "5.5", "", 1);
    store->InsertHighScore("b", "Time", 20, "20", "", 1);
    store->InsertHighScore("c", "Time", 40, "40.0", "", 1);
    // Under another statistic: if it leaked into "Time", Cid would lead the ascending list with 1.
    store->InsertHighScore("c", "Other", 1, "1", "", 1);
    // Flattens a list to "Name=Score " pairs, so that one comparison checks names, scores, order
    // and length.
    auto text = [](const std::vector<ScoreEntry>& v) {
        std::string s;
        for (const auto& e : v) s += e.Name + "=" + e.Score + " ";
        return s;
    };
    EXPECT_EQ(text(store->RankHighScores("Time", true, 10)), "Cid=40.0 Ann=30 Bob=20 ");
    EXPECT_EQ(text(store->RankHighScores("Time", false, 2)), "Ann=5.5 Bob=20 ");
    EXPECT_EQ(text(store->RankHighScores("None", true, 10)), "");

    PlayerRow p = *store->FindPlayerByName("Bob");
    p.Credits = 50;
    store->UpdateProgress(p);
    p = *store->FindPlayerByName("Cid");
    p.Credits = 10;
    store->UpdateProgress(p);
    p = *store->FindPlayerByName("Ann");
    p.Credits = 20;
    store->UpdateProgress(p);
    EXPECT_EQ(text(store->RankPlayers(PlayerColumn::Credits, true, 2)), "Bob=50 Ann=20 ");
    EXPECT_EQ(text(store->RankPlayers(PlayerColumn::Credits, false, 1)), "Cid=10 ");

    // Points are ranked by how many a player has in the group: three for Bob and one for Ann,
    // whose point in "g2" must not add to "g1".
    for (int i = 0; i < 3; ++i) store->InsertZorbitPoint("b", "g1", "", 1);
    store->InsertZorbitPoint("a", "g1", "", 1);
    store->InsertZorbitPoint("a", "g2", "", 1);
    EXPECT_EQ(text(store->RankZorbitPoints("g1", 10)), "Bob=3 Ann=1 ");

    // The lists the service answers with, read with their change counts: the same rows as
    // above; when shared, none at the count known, and a change of another list's rows leaves
    // the count as it was.
    struct Case {
        RankingQuery query;
        const char* rows;
    };
    const Case cases[] = {
        {{Ranking::HighScores, "Time", PlayerColumn::Credits, true, 10}, "Cid=40.0 Ann=30 Bob=20 "},
        {{Ranking::HighScores, "Time", PlayerColumn::Credits, false, 10},
         "Ann=5.5 Bob=20 Cid=40.0 "},
        {{Ranking::HighScores, "None", PlayerColumn::Credits, true, 10}, ""},
        {{Ranking::Players, "Credits", PlayerColumn::Credits, true, 10}, "Bob=50 Ann=20 Cid=10 "},
        {{Ranking::Players, "Credits", PlayerColumn::Credits, false, 10}, "Cid=10 Ann=20 Bob=50 "},
        {{Ranking::ZorbitPoints, "g1", PlayerColumn::Credits, true, 10}, "Bob=3 Ann=1 "},
    };
    for (const auto& c : cases) {
        // With no known change count the rows must come back, even when the list is empty:
        // `entries` is then set but holds nothing. An unset `entries` means that nothing changed
        // since the count given.
        RankedRead first = store->ReadRanking(c.query, std::nullopt);
        ASSERT_TRUE(first.entries);
        EXPECT_EQ(text(*first.entries), c.rows) << c.query.key;
        // Storages not shared between instances need not withhold an unchanged list, so the checks
        // below don't apply to them.
        if (!store->SharedByInstances()) continue;
        EXPECT_FALSE(store->ReadRanking(c.query, first.changes).entries) << c.query.key;
        store->InsertHighScore("a", "Unrelated", 1, "1", "", 1);
        EXPECT_FALSE(store->ReadRanking(c.query, first.changes).entries) << c.query.key;
    }
    if (store->SharedByInstances()) {
        RankingQuery time{Ranking::HighScores, "Time", PlayerColumn::Credits, true, 10};
        RankedRead before = store->ReadRanking(time, std::nullopt);
        // Bob's 99 replaces his 20 as his best and puts him first, so this read must bring both
        // rows and a new count.
        store->InsertHighScore("b", "Time", 99, "99", "", 1);
        RankedRead after = store->ReadRanking(time, before.changes);
        ASSERT_TRUE(after.entries);
        EXPECT_NE(after.changes, before.changes);
        EXPECT_EQ(text(*after.entries), "Bob=99 Cid=40.0 Ann=30 ");
    }
}

TEST_P(StorageTest, OutboxHandsSealedMailOnlyToItsSender) {
    MailRow open{0, "feedback@example.org", "ann@example.org", "Hi", "text", false, 0, ""};
    // Sealed and queued by "me": no other sender may be handed it, while the open mail above names
    // no sender.
    MailRow sealed{0, "ann@example.org", "", "Password", "sealed:abc", true, 0, "me"};
    auto a = store->QueueMail(open, 1);
    auto b = store->QueueMail(sealed, 1);
    EXPECT_LT(a, b);
    EXPECT_EQ(store->PendingMail(5, 10).size(), 2u);  // an operator's view: all of it
    auto other = Reopen();
    auto forOther = other->PendingMail(5, 10, "someone-else");
    // The open mail may or may not be handed out here. What matters is that the sealed one is not.
    ASSERT_LE(forOther.size(), 1u);
    if (!forOther.empty()) EXPECT_EQ(forOther[0].Id, a);
    if (store->SharedByInstances()) {
        // The other process holds the open mail now; the sender gets only its own.
        auto mine = store->PendingMail(5, 10, "me");
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(mine[0].Id, b);
        EXPECT_EQ(mine[0].Sender, "me");
    }
    store->MarkMailSent(b, 2);
    // Sent mail leaves the list, while failed mail stays in it with its attempts raised by one.
    store->MarkMailFailed(a, "relay down");
    auto left = store->PendingMail(5, 10);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Id, a);
    EXPECT_EQ(left[0].Attempts, 1);
    // The first argument bounds the attempts: after one failure the mail is left out at a bound of
    // 1 but still listed at 5.
    EXPECT_TRUE(store->PendingMail(1, 10).empty());
}

TEST_P(StorageTest, SchemaIsMigratedOnceAndAnswersPings) {
    store->CreatePlayer(Player("a", "Ann", ""), 1);
    store->Ping();
    // Opening a database that already has its schema must keep its rows, so Ann is looked up
    // through the second opener.
    auto again = Reopen();
    EXPECT_TRUE(again->FindPlayerByName("Ann"));
    if (GetParam() == Kind::Postgres) {
        // The cast holds because `Reopen` makes a PgStorage for this kind.
        auto& pg = static_cast<PgStorage&>(*again);
        EXPECT_EQ(pg.SchemaVersion(), PgStorage::LatestSchemaVersion());
        // Both storages must number their schema alike, so a migration added to one needs its
        // counterpart in the other.
        EXPECT_EQ(PgStorage::LatestSchemaVersion(), SqliteStorage::LatestSchemaVersion());
    }
}

INSTANTIATE_TEST_SUITE_P(Both, StorageTest, ::testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const auto& info) {
                             // Becomes the end of the test's name, so it must be unique and
                             // without spaces or punctuation.
                             return info.param == Kind::Sqlite ? "Sqlite" : "Postgres";
                         });

// What a watcher of one opener hears of the other's writes.
struct Heard : RankingWatcher {
    // Guards `changes`, so announcements may come in on another thread while the test reads them.
    std::mutex mutex;
    std::vector<std::string> changes;
    void RankingChanged(Ranking kind, std::string_view key) override {
        std::lock_guard lock(mutex);
        // Kept as kind number, colon and key, such as "0:Time1". A change of a whole kind has an
        // empty key and is kept as "0:".
        changes.push_back(std::to_string(int(kind)) + ":" + std::string(key));
    }
    // Whether `change` or a change of every list of its kind was heard, then forgets all.
    bool Take(const std::string& change) {
        std::lock_guard lock(mutex);
        bool found = false;
        // The first two characters of "0:Time1" are "0:", the form of a whole kind's change. This
        // relies on kind numbers of a single digit.
        for (const auto& c : changes) found = found || c == change || c == change.substr(0, 2);
        changes.clear();
        return found;
    }
};

bool WaitUntil(const std::function<bool()>& done) {
    // Gives up after 1000 waits of 10 ms, about ten seconds besides the time `done` itself takes.
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(PgStorage, AWriteAcknowledgedToOneOpenerIsToldToTheOthersByItsNextCatchUp) {
    PG_DATABASE_OR_SKIP(url);
    Heard heard;
    // Declared after `heard`, so both storages are destroyed while the watcher still exists.
    PgStorage a(url, 2), b(url, 2);
    b.Watch(&heard);
    // CatchUp answers false while it can't vouch for having heard everything, so the writes wait
    // until it first succeeds.
    ASSERT_TRUE(WaitUntil([&] { return b.CatchUp(); }));
    a.CreatePlayer(
        [] {
            PlayerRow p;
            p.Id = "a";
            p.Name = "Ann";
            p.LastActionTime = "\"0001-01-01T00:00:00\"";
            p.CurrentEvent = "\"Launch\"";
            return p;
        }(),
        1);
    // Each write, the moment it returns, is heard by the other's next catch-up; a key too long
    // to announce stands for its whole kind.
    const std::string longKey(3000, 'k');
    for (int i = 0; i < 50; ++i) {
        // The eighth write uses the key of 3000 characters. The others rotate through Time0, Time1
        // and Time2, so keys also repeat.
        std::string statistic = i == 7 ? longKey : "Time" + std::to_string(i % 3);
        // Forgets what came before, so that what is heard next stems from the write below.
        heard.Take("");
        a.InsertHighScore("a", statistic, i, std::to_string(i), "", 1);
        ASSERT_TRUE(b.CatchUp());
        EXPECT_TRUE(heard.Take("0:" + statistic)) << "write " << i;
        a.InsertZorbitPoint("a", "g1", "", 1);
        ASSERT_TRUE(b.CatchUp());
        EXPECT_TRUE(heard.Take("2:g1")) << "point " << i;
    }

    // The listening connection ended by the server: no catch-up answers for announcements it
    // may have missed, and once listening again every list counts as changed.
    PGconn* admin = PQconnectdb(url.c_str());
    PGresult* others = PQexec(admin,
                              "SELECT string_agg(pid::text, ',') FROM pg_stat_activity WHERE "
                              "datname = current_database() AND pid <> pg_backend_pid()");
    // With no other connection string_agg gives NULL, which reads as an empty string here and
    // stops the test below.
    std::string pids = PQntuples(others) == 1 ? PQgetvalue(others, 0, 0) : "";
    PQclear(others);
    ASSERT_FALSE(pids.empty()) << PQerrorMessage(admin);
    // Ends the connections of both openers, not just the listening one. Process ids 12 and 15, for
    // example, are passed as '{12,15}'.
    PQclear(PQexec(
        admin,
        ("SELECT pg_terminate_backend(pid) FROM unnest('{" + pids + "}'::int[]) pid").c_str()));
    // Gone before the next write, which must not meet a connection on its way out.
    EXPECT_TRUE(WaitUntil([&] {
        // pg_terminate_backend only signals a process and may return before it has ended, hence
        // the polling until none of them is listed.
        PGresult* r = PQexec(
            admin, ("SELECT count(*) FROM pg_stat_activity WHERE pid IN (" + pids + ")").c_str());
        bool gone = PQntuples(r) == 1 && std::string(PQgetvalue(r, 0, 0)) == "0";
        PQclear(r);
        return gone;
    }));
    PQfinish(admin);
    a.InsertHighScore("a", "Time0", 100, "100", "", 1);
    ASSERT_TRUE(WaitUntil([&] { return b.CatchUp(); }));
    // Heard either by its own key or as a change of the whole kind, since `Take` accepts both.
    EXPECT_TRUE(heard.Take("0:Time0"));
}

// Many requests catching up at once, while another opener writes: each that is told it has
// caught up has heard every write acknowledged before it asked, however the requests share the
// queries and wake.
TEST(PgStorage, ConcurrentCatchUpsHearEveryWriteAcknowledgedBeforeThem) {
    PG_DATABASE_OR_SKIP(url);
    struct Latest : RankingWatcher {
        std::atomic<int> heard{-1};  // the highest write heard
        void RankingChanged(Ranking kind, std::string_view key) override {
            // Passes over whole-kind changes, whose key is empty, and makes sure that a character
            // follows the "S" before it is read as a number.
            if (kind != Ranking::HighScores || key.size() < 2 || key[0] != 'S') return;
            int n = std::stoi(std::string(key.substr(1)));
            // Raises `heard` to `n` but never lowers it. A failed exchange reloads `was`, so a
            // thread with 6 gives up once another has stored 7.
            for (int was = heard.load(); n > was && !heard.compare_exchange_weak(was, n);) {
            }
        }
    } latest;
    PgStorage a(url, 2), b(url, 2);
    b.Watch(&latest);
    ASSERT_TRUE(WaitUntil([&] { return b.CatchUp(); }));
    PlayerRow p;
    p.Id = "a";
    p.Name = "Ann";
    p.LastActionTime = "\"0001-01-01T00:00:00\"";
    p.CurrentEvent = "\"Launch\"";
    a.CreatePlayer(p, 1);

    constexpr int WRITES = 300;
    std::atomic<int> acknowledged{-1};  // the last write that returned
    std::atomic<int> caughtUp{0}, stale{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&] {
            while (writing.load()) {
                // Must be read before catching up. Read afterwards, it could include a write that
                // returned in between, which the catch-up never promised to cover.
                int before = acknowledged.load();
                // False promises nothing, so that round is not judged.
                if (!b.CatchUp()) continue;
                ++caughtUp;
                // Having heard more than `before` is fine: with `before` at 41, hearing 43 passes
                // and 40 counts as stale.
                if (latest.heard.load() < before) ++stale;
            }
        });
    for (int i = 0; i < WRITES; ++i) {
        a.InsertHighScore("a", "S" + std::to_string(i), i, std::to_string(i), "", 1);
        // Stored only once the insert has returned, so the number never runs ahead of what was
        // acknowledged.
        acknowledged.store(i);
    }
    writing.store(false);
    for (auto& r : readers) r.join();
    EXPECT_EQ(stale.load(), 0) << "of " << caughtUp.load() << " catch-ups";
    // Keeps the check above from passing merely because few catch-ups succeeded.
    EXPECT_GT(caughtUp.load(), WRITES);
    b.Unwatch(&latest);
}

TEST(PgStorage, AWrongAddressFailsWithoutItsPassword) {
    try {
        // A host that begins with a slash is a socket folder to libpq. This one does not exist, so
        // connecting fails without any server, and the test needs none.
        PgStorage s("postgresql://ann:s3cret-pw@/nodb?host=/nonexistent-dir", 1);
        FAIL() << "connected";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cret-pw"), std::string::npos) << e.what();
    }
    // A password can stand before the host or among the parameters. Both are masked, and the rest
    // of the URL stays readable.
    EXPECT_EQ(RedactedDatabaseUrl("postgresql://ann:pw@db/x?password=pw2&sslmode=require"),
              "postgresql://ann:***@db/x?password=***&sslmode=require");
    EXPECT_EQ(RedactedDatabaseUrl("postgresql://db/x"), "postgresql://db/x");
}

}  // namespace
