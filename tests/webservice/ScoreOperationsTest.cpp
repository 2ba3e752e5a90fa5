// The score, mail and upload operations against the scriptable loopback server, and the score
// lists filled from the reference service after real inserts.
#include "LiveServiceFixture.h"
#include "engine/crypto/Crypto.h"
#include "engine/widgets/Localization.h"

using namespace account_test;
using testing_support::ScriptedAnswer;
namespace Models = Webservice::Models;

namespace {

// Every test starts with Ann as the player, "tok" as her session token, and two labels with known
// old texts. Requests read the player from the static IOController::PlayerModel, so a test changes
// who is asking by replacing that pointer.
class ScoreTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        MakeColumns();
        IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("Ann");
        IOController::PlayerModel->SessionToken = "tok";
    }
    // The old texts are markers. Fill takes any other text in the names column as the sign that an
    // answer came in, and the refusal test checks that both texts are still there.
    void MakeColumns() {
        names = engine::SceneObject::Create("Names")->AddComponent<engine::Label>();
        scores = engine::SceneObject::Create("Scores")->AddComponent<engine::Label>();
        names->SetText("old names");
        scores->SetText("old scores");
    }
    // Asks for a list answered with `answer` and waits until the columns changed.
    void Fill(const std::string& function, const std::string& answer,
              const std::function<void()>& ask) {
        // The answer is scripted before the request goes out, so the server already has it when
        // the request arrives.
        server->Script(function, {200, answer});
        ask();
        // Only the names column is watched. An empty list ends the wait too, because "" differs
        // from "old names".
        ASSERT_TRUE(RunUntilReal([&] { return names->Text() != "old names"; }, 20)) << answer;
    }
    engine::Ref<engine::Label> names, scores;
};

TEST_F(ScoreTest, PlayerScoresFillTwoColumnsWithShortNumbers) {
    // Player scores are shortened from 1000 upwards: 1234 becomes 1.23K, while 999 stays as it is.
    Fill("GetPlayerScores", "\"Ann;1234;Bob;999\"",
         [&] { web->GetPlayerScores("Credits", names, scores, false, false); });
    EXPECT_EQ(names->Text(), "Ann\nBob");
    EXPECT_EQ(scores->Text(), "1.23K\n999");
    EXPECT_EQ(BodyOf("GetPlayerScores"), R"({"Column":"Credits","Value":"Highest"})");

    // Forgetting the first request makes sure that the "Credits" body read below belongs to the
    // second one.
    server->ClearReceived();
    web->GetPlayerScores("Credits", names, scores, true, false);
    // With the last flag set the request goes to GetTenZorbitScores. Its body names only the
    // statistic, so the "lowest" flag leaves no trace there.
    web->GetPlayerScores("Zorbit", names, scores, true, true);
    Settle(2);
    EXPECT_EQ(BodyOf("GetPlayerScores"), R"({"Column":"Credits","Value":"Lowest"})");
    EXPECT_EQ(BodyOf("GetTenZorbitScores"), R"({"Statistic":"Zorbit"})");
}

TEST_F(ScoreTest, ListEdgeCases) {
    const std::string NO_SCORES = engine::Localization::Get("DatabaseController/No scores yet");
    struct Row {
        std::string function, statistic, answer, names, scores;
    };
    const Row rows[] = {
        {"GetHighestScores", "Asteroids", "\"ABCDEFGHIJKLMNOPQRST;1234567\"", "ABCDEFGHIJKLMNOP",
         "123456"},
        {"GetHighestScores", "Asteroids", "\"Ann;5;Bob;4;\"", "Ann\nBob",
         "5\n4"},  // no empty last line
        {"GetHighestScores", "Asteroids", "\"\"", NO_SCORES, ""},
        {"GetPlayerScores", "Credits", "\"\"", NO_SCORES, ""},
        {"GetHighestScores", "RnDTimedTest", "\"Ann;12345;Bob;12000\"", "Ann\nBob",
         "12.34 sec\n12 sec"},
        {"GetPlayerScores", "Credits", "\"Cat;12345678;Dan;1,999.99\"", "Cat\nDan",
         "12.34M\n1.99K"},
    };
    for (const Row& row : rows) {
        MakeColumns();
        Fill(row.function, row.answer, [&] {
            if (row.function == "GetPlayerScores")
                web->GetPlayerScores(row.statistic, names, scores, false, false);
            else
                web->GetHighScores(row.statistic, names, scores, false);
        });
        EXPECT_EQ(names->Text(), row.names) << row.answer;
        EXPECT_EQ(scores->Text(), row.scores) << row.answer;
    }
}

TEST_F(ScoreTest, TimedTestLineFollowsTheLocalizedFormat) {
    // The whole line format is the look-up key, its line break included. 1500 becomes 1.5 and then
    // "1.5 s\n", and the last line break is trimmed from the finished column.
    engine::Localization::SetText(engine::Localization::Language(), "{0} sec\n", "{0} s\n");
    Fill("GetLowestScores", "\"Ann;1500\"",
         [&] { web->GetHighScores("RnDTimedTest", names, scores, true); });
    EXPECT_EQ(scores->Text(), "1.5 s");
    // The translation is static state and would otherwise carry over into later tests that expect
    // "sec".
    engine::Localization::Clear();
}

TEST_F(ScoreTest, AScoreThatIsNoNumberEndsTheFillingWhereItStands) {
    // Ann and 10 are written, then Bob goes into the names column before "lots" fails to parse.
    // Cat is never reached, which leaves two names beside one score.
    Fill("GetPlayerScores", "\"Ann;10;Bob;lots;Cat;3\"",
         [&] { web->GetPlayerScores("Credits", names, scores, false, false); });
    // Fill returns as soon as the names change, which can be before the failure, so the logged
    // error marks the point where the columns are final.
    ASSERT_TRUE(RunUntilReal([&] { return logs.HasSubstring("Routine ended with an error"); }, 20));
    EXPECT_EQ(names->Text(), "Ann\nBob\n");  // not trimmed
    EXPECT_EQ(scores->Text(), "10\n");
}

// A list that can't come says why in place of the old lines, and never ends the session.
TEST_F(ScoreTest, RefusedOrLostListsSayWhyAndKeepTheSession) {
    for (int status : {403, 500, 429, 0}) {
        SCOPED_TRACE(status);
        MakeColumns();
        if (status == 0) UseClosedPort();
        server->Script("GetHighestScores", {status, ""});
        server->Script("GetPlayerScores", {status, ""});
        const char* key = status == 0 ? "DatabaseController/No Connection"
                                      : "DatabaseController/Meridane Server Error";
        for (bool highScores : {true, false}) {
            names->SetText("old names");
            scores->SetText("old scores");
            if (highScores)
                web->GetHighScores("Asteroids", names, scores, false);
            else
                web->GetPlayerScores("Credits", names, scores, false, false);
            ASSERT_TRUE(RunUntilReal([&] { return names->Key() == key; }, 20)) << highScores;
            EXPECT_EQ(scores->Text(), "");
        }
        EXPECT_FALSE(SceneController::ForcedOffline);
        EXPECT_EQ(WebserviceController::_FailedAttempts, 0);
    }
}

// The guest reads the public lists like anyone (it used to see itself as the only entry of an
// empty score); what would write for it is still kept from the service.
TEST_F(ScoreTest, GuestReadsTheListsAndSendsNothingElse) {
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("guest");
    server->Script("GetHighestScores", {200, "\"Ann;5\""});
    web->InsertHighScore("Zorbit", "1");
    web->InsertHighScoreOriginal("Asteroids", "1");
    web->SendMail("a@example.org", "s", "b");
    web->UploadImage("guest", "img", "f.png");
    Fill("GetHighestScores", "\"Ann;5\"",
         [&] { web->GetHighScores("Asteroids", names, scores, false); });
    EXPECT_EQ(names->Text(), "Ann");
    EXPECT_EQ(scores->Text(), "5");
    web->GetHighScores("RnDTimedTest", names, scores, true);
    web->GetPlayerScores("Credits", names, scores, false, false);
    Settle(3);
    EXPECT_EQ(Functions(),
              (std::vector<std::string>{"GetHighestScores", "GetLowestScores", "GetPlayerScores"}));
}

TEST_F(ScoreTest, RawListIsNoneUntilItsAnswerArrives) {
    server->Script("GetZorbitScores", {200, "\"Ann;3;Bob;1\"", 0.3});
    // Each call returns a function to poll, which gives no value until its own answer is in. Two
    // requests for the same statistic must both be served, neither taking the other's result.
    auto first = web->GetZorbitHighScores("Zorbit");
    auto second = web->GetZorbitHighScores("Zorbit");
    EXPECT_FALSE(first());
    ASSERT_TRUE(RunUntilReal([&] { return first().has_value() && second().has_value(); }, 20));
    EXPECT_EQ(*first(), (std::vector<std::string>{"Ann", "3", "Bob", "1"}));
    EXPECT_EQ(BodyOf("GetZorbitScores"), R"({"Statistic":"Zorbit"})");

    server->Script("GetZorbitScores", {403, ""});
    // A refusal leaves the function without a value, so a caller cannot tell it from an answer
    // still on its way.
    auto refused = web->GetZorbitHighScores("Zorbit");
    Settle(3);
    EXPECT_FALSE(refused());
    EXPECT_FALSE(SceneController::ForcedOffline);
}

TEST_F(ScoreTest, SentRecordsAndBodies) {
    web->InsertHighScore("Zorbit", "99");
    web->InsertHighScoreOriginal("Asteroids", "1234");
    web->SendMail("a\"b@example.org", "Hi", "Line 1\nLine 2");
    // The length is given because the bytes contain a zero. Built from the literal alone, the
    // string would end after "PNG".
    web->UploadImage("Ann", std::string("\x89PNG\0\x01", 6), "shot.png");
    Settle(4);
    // The point record carries neither the score "99" nor the session token, and its time stamp is
    // the default date.
    EXPECT_EQ(
        BodyOf("InsertZorbitPoint"),
        R"({"$type":"Webservice.Models.ZorbitPointModel, Vantor","GameId":"Zorbit","PlayerName":"Ann","TimeStamp":"0001-01-01T00:00:00"})");
    // This time stamp is filled in, so the body is parsed and the stamp is only checked for not
    // being empty.
    auto entry = Models::FromJson<Models::HighScoreModel>(BodyOf("InsertHighscore"));
    EXPECT_EQ(entry.Statistic, "Asteroids");
    EXPECT_EQ(entry.Score, "1234");
    EXPECT_EQ(entry.PlayerName, "Ann");
    EXPECT_EQ(entry.SessionToken, "tok");
    EXPECT_FALSE(entry.TimeStamp.empty());
    EXPECT_EQ(BodyOf("SendMail"),
              R"({"email":"a\"b@example.org","subject":"Hi","body":"Line 1\nLine 2"})");
    EXPECT_EQ(BodyOf("UploadFile"),
              R"({"PlayerId":"Ann","SessionToken":"tok","File":")" +
                  engine::crypto::Base64Encode(std::string("\x89PNG\0\x01", 6)) +
                  R"(","Filename":"shot.png"})");
}

TEST_F(ScoreTest, LocalStoreForwardsScoresOnlyWhileOnline) {
    // The score added while offline must not be sent, then or later: the list below holds a single
    // InsertZorbitPoint, the one for "2".
    IOController::Online = false;
    IOController::AddHighScore("Zorbit", "1");
    IOController::Online = true;
    IOController::AddHighScore("Zorbit", "2");
    IOController::AddImage("img", "a.png");
    Settle(2);
    auto sent = Functions();  // sent together: their order on the wire is open
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"InsertZorbitPoint", "UploadFile"}));
    EXPECT_FALSE(logs.HasSubstring("Unable to add image: "));
}

// Score lists from the reference service after real inserts.
class LiveScoreTest : public LiveServiceTest {};

TEST_F(LiveScoreTest, ListsAfterRealInserts) {
    std::vector<std::pair<std::string, std::string>> players = {{"Ann", "ann@example.org"},
                                                                {"Bob", "bob@example.org"}};
    std::map<std::string, std::shared_ptr<Vantor::PlayerModel>> records;
    for (auto& [name, email] : players) {
        LoadScene([this] { Build(); }, "LoginScreen");
        RegisterThroughTheClient(email, name, "pw");
        // Each registered player's record is kept, so that as() below can switch between Ann and
        // Bob without another login.
        records[name] = IOController::PlayerModel;
    }
    LoadScene([this] { Build(); }, "Arena");
    auto as = [&](const std::string& name) { IOController::PlayerModel = records[name]; };
    auto waitFor = [&](std::size_t count) {
        ASSERT_TRUE(RunUntilReal([&] { return Answered().size() >= count; }, 20));
    };
    // Registration has left answers of its own. Dropping them lets waitFor count from zero: three
    // for Ann, then five once Bob's two are added.
    ForgetAnswered();
    as("Ann");
    web->InsertHighScoreOriginal("RnDTimedTest", "12345");
    web->InsertHighScore("Zorbit", "1");
    web->InsertHighScore("Zorbit", "1");
    // Ann's inserts are all answered before the player changes, so none of them can pick up Bob's
    // record.
    waitFor(3);
    as("Bob");
    web->InsertHighScoreOriginal("RnDTimedTest", "9000");
    web->InsertHighScore("Zorbit", "1");
    waitFor(5);
    // The last three characters of an answered line are its status code.
    for (const auto& line : Answered()) EXPECT_EQ(line.substr(line.size() - 3), "200") << line;

    auto names = engine::SceneObject::Create("Names")->AddComponent<engine::Label>();
    auto scores = engine::SceneObject::Create("Scores")->AddComponent<engine::Label>();
    // Lowest first puts Bob's 9000, shown as 9 sec, ahead of Ann's 12345.
    web->GetHighScores("RnDTimedTest", names, scores, true);
    ASSERT_TRUE(RunUntilReal([&] { return !names->Text().empty(); }, 20));
    EXPECT_EQ(names->Text(), "Bob\nAnn");
    EXPECT_EQ(scores->Text(), "9 sec\n12.34 sec");

    auto zorbit = web->GetZorbitHighScores("Zorbit");
    ASSERT_TRUE(RunUntilReal([&] { return zorbit().has_value(); }, 20));
    // Inserts of one player add up: Ann sent two points and Bob one.
    EXPECT_EQ(*zorbit(), (std::vector<std::string>{"Ann", "2", "Bob", "1"}));

    // The names column still holds the timed test list, so it is emptied to make the next wait
    // mean something.
    names->SetText("");
    web->GetPlayerScores("Zorbit", names, scores, false, true);
    ASSERT_TRUE(RunUntilReal([&] { return !names->Text().empty(); }, 20));
    EXPECT_EQ(names->Text(), "Ann\nBob");
    EXPECT_EQ(scores->Text(), "2\n1");
}

}  // namespace
