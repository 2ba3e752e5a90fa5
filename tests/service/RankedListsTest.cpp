// Ranked lists answered from memory: each kind of write that changes a list's rows makes it
// afresh, every other write leaves it as it was. A name changed straight in the database file,
// which the service can't know of, shows whether an answer was kept or made afresh.
#include <sqlite3.h>

#include "ServiceFixture.h"
#include "service/RankedLists.h"

using namespace service_tests;

namespace {

class RankedListsTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ann = Register("Ann", "pw", "ann@example.org");
        bob = Register("Bob", "pw", "bob@example.org");
    }

    // Behind the service's back: no write of its own tells it.
    void RenameInTheFile(const std::string& from, const std::string& to) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(web->DatabaseFile().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        std::string sql = "UPDATE players SET name = '" + to + "' WHERE name = '" + from + "'";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
        sqlite3_close(db);
    }

    Reply Score(const std::string& name, const std::string& token, const std::string& statistic,
                const std::string& score) {
        return Post("InsertHighscore", "{\"Statistic\":" + Q(statistic) + ",\"Score\":" + Q(score) +
                                           ",\"PlayerName\":" + Q(name) +
                                           ",\"SessionToken\":" + Q(token) + "}");
    }
    std::string List(const std::string& function, const std::string& statistic) {
        return Post(function, "{\"Statistic\":" + Q(statistic) + "}").body;
    }
    std::string Players(const std::string& column, const std::string& value) {
        return Post("GetPlayerScores", "{\"Column\":" + Q(column) + ",\"Value\":" + Q(value) + "}")
            .body;
    }
    Reply Point(const std::string& name, const std::string& game) {
        return Post("InsertZorbitPoint", "{\"GameId\":" + Q(game) + ",\"PlayerName\":" + Q(name) +
                                             ",\"TimeStamp\":\"0001-01-01T00:00:00\"}");
    }

    std::string ann, bob;
};

TEST_F(RankedListsTest, AHighScoreListIsKeptThroughWritesThatDontChangeIt) {
    ASSERT_EQ(Score("Ann", ann, "Asteroids", "300").status, 200);
    ASSERT_EQ(Score("Bob", bob, "Asteroids", "200").status, 200);
    ASSERT_EQ(List("GetHighestScores", "Asteroids"), "\"Ann;300;Bob;200\"");
    ASSERT_EQ(List("GetLowestScores", "Asteroids"), "\"Bob;200;Ann;300\"");
    RenameInTheFile("Ann", "Anna");

    // Another statistic's score, progress, passwords, logins, journals, mail: none of them
    // touches these lists.
    EXPECT_EQ(Score("Bob", bob, "Comets", "999").status, 200);
    EXPECT_EQ(Post("UpdatePreviousEvent",
                   PlayerBody("Bob", "", "", bob, ",\"PreviousEvents\":[\"Launch\"]"))
                  .status,
              200);
    EXPECT_EQ(Post("UpdatePlayerPassword", PlayerBody("Bob", "new", "", bob)).status, 200);
    EXPECT_EQ(Post("InsertGuestLogin", "{\"PlayerName\":\"pc\",\"Version\":\"0.9.42\"}").status,
              200);
    EXPECT_EQ(Get("InsertIpPlatformVersionCheck", "0.9.42").status, 200);
    EXPECT_EQ(
        Post("SendMail", R"({"email":"bob@example.org","subject":"Hi","body":"text"})").status,
        200);
    EXPECT_EQ(List("GetHighestScores", "Asteroids"), "\"Ann;300;Bob;200\"");
    EXPECT_EQ(List("GetLowestScores", "Asteroids"), "\"Bob;200;Ann;300\"");
    EXPECT_EQ(List("GetHighestScores", "Comets"), "\"Bob;999\"");

    // A score of the statistic makes both of its lists afresh.
    EXPECT_EQ(Score("Bob", bob, "Asteroids", "100").status, 200);
    EXPECT_EQ(List("GetHighestScores", "Asteroids"), "\"Anna;300;Bob;200\"");
    EXPECT_EQ(List("GetLowestScores", "Asteroids"), "\"Bob;100;Anna;300\"");
}

TEST_F(RankedListsTest, EachKindOfWriteMakesTheListsItChangesAfresh) {
    struct Case {
        const char* what;
        std::function<std::string()> read;
        std::function<void()> write;
        const char* before;  // ties in the order the players were made
        const char* after;
    };
    ASSERT_EQ(Point("Ann", "Zorbit").status, 200);
    const Case cases[] = {
        {"progress", [&] { return Players("Credits", "Highest"); },
         [&] {
             EXPECT_EQ(
                 Post("UpdatePlayer", PlayerBody("Bob", "", "", bob, ",\"Credits\":50")).status,
                 200);
         },
         "\"Bob;0;Ann;0\"", "\"Bob;50;Anna;0\""},
        {"a new player", [&] { return Players("Experience", "Lowest"); },
         [&] { Register("Cat", "pw", "cat@example.org"); }, "\"Ann;0;Bob;0\"",
         "\"Anna;0;Bob;0;Cat;0\""},
        {"a ball-game point", [&] { return List("GetZorbitScores", "Zorbit"); },
         [&] {
             EXPECT_EQ(Point("Bob", "Zorbit").status, 200);
             EXPECT_EQ(Point("Bob", "Zorbit").status, 200);
         },
         "\"Ann;1\"", "\"Bob;2;Anna;1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.read(), c.before);
        RenameInTheFile("Ann", "Anna");
        EXPECT_EQ(c.read(), c.before);  // kept: the rename isn't seen
        c.write();
        EXPECT_EQ(c.read(), c.after);
        RenameInTheFile("Anna", "Ann");
    }
}

TEST(RankedLists, AnAnswerMadeWhileARankingChangedIsNotKept) {
    service::RankedLists lists(2);
    using service::Ranking;
    auto stamp = lists.Stamp();
    lists.RankingChanged(Ranking::HighScores, "Comets");  // lands while the answer is made
    lists.Keep(Ranking::HighScores, "Asteroids", 0, "\"old\"", stamp);
    EXPECT_FALSE(lists.Find(Ranking::HighScores, "Asteroids", 0));

    lists.Keep(Ranking::HighScores, "Asteroids", 0, "\"high\"", lists.Stamp());
    lists.Keep(Ranking::HighScores, "Asteroids", 1, "\"low\"", lists.Stamp());
    lists.Keep(Ranking::Players, "Credits", 0, "\"credits\"", lists.Stamp());
    EXPECT_EQ(lists.Find(Ranking::HighScores, "Asteroids", 1), "\"low\"");
    EXPECT_FALSE(lists.Find(Ranking::HighScores, "asteroids", 0));
    // Only the statistic named, or with none every list of the kind.
    lists.RankingChanged(Ranking::HighScores, "Comets");
    EXPECT_EQ(lists.Find(Ranking::HighScores, "Asteroids", 0), "\"high\"");
    lists.RankingChanged(Ranking::Players, {});
    EXPECT_FALSE(lists.Find(Ranking::Players, "Credits", 0));
    EXPECT_EQ(lists.Find(Ranking::HighScores, "Asteroids", 0), "\"high\"");
    lists.RankingChanged(Ranking::HighScores, "Asteroids");
    EXPECT_FALSE(lists.Find(Ranking::HighScores, "Asteroids", 0));
    EXPECT_FALSE(lists.Find(Ranking::HighScores, "Asteroids", 1));

    // However many keys clients ask for, a kind keeps at most its bound.
    for (const char* key : {"a", "b", "c"})
        lists.Keep(Ranking::ZorbitPoints, key, 0, key, lists.Stamp());
    EXPECT_EQ(lists.Find(Ranking::ZorbitPoints, "c", 0), "c");
    EXPECT_FALSE(lists.Find(Ranking::ZorbitPoints, "a", 0));
}

}  // namespace
