// The client's own operations against the real service (in this process), and the embedded
// default: with no address set, the client starts the service and trusts its authority.
#include <algorithm>
#include <mutex>

#include "Harness.h"
#include "LiveService.h"
#include "engine/net/EmbeddedService.h"
#include "engine/net/HttpClient.h"
#include "engine/store/Settings.h"
#include "engine/widgets/Label.h"
#include "scene/SceneController.h"
#include "service/WebService.h"
#include "storage/IOController.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/Json.h"
#include "webservice/models/PlayerModel.h"

namespace {

// Runs the client's controller against a live service made anew for each test. Setup saves the
// settings, starts the service and then loads the scene; teardown goes the opposite way.
class ClientAgainstService : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Saved before the service is made, so that what TearDown puts back is the state from
        // before the test.
        _saved = engine::Settings::Current();
        // The service keeps its data below the test's own data directory.
        web = std::make_unique<testing_support::LiveService>(DataDir() / "service");
        LoadScene(
            [this] {
                // Both controllers sit on one camera object. The tests call the web controller
                // directly and read the outcome from static flags of SceneController and
                // IOController.
                auto* camera = engine::SceneObject::Create("Main Camera");
                camera->AddComponent<SceneController>();
                controller = camera->AddComponent<WebserviceController>();
            },
            "LoginScreen");
    }
    void TearDown() override {
        // The engine goes first, while the service it talks to is still running.
        EngineTest::TearDown();
        // Idle kept-alive connections would hold the service's workers until their timeout.
        web.reset();
        engine::Settings::Set(_saved);
    }

    // Straight to the service, as another device would.
    int Direct(const std::string& function, const std::string& body,
               std::string* answer = nullptr) {
        // Bypasses the client's controller, so a call made here doesn't itself update the client's
        // player or flags.
        return web->Post(function, body, answer);
    }

    // The statuses the service answered to `function`, in order, from its request log.
    std::vector<int> Answered(const std::string& function) {
        std::vector<int> out;
        // The space ends the name, so "GetPlayer " doesn't also match a "GetPlayerScores" line.
        // What follows is the status, and atoi stops at the first character that is not a digit.
        const std::string prefix = function + " ";
        for (const auto& line : web->Answered())
            if (line.rfind(prefix, 0) == 0) out.push_back(std::atoi(line.c_str() + prefix.size()));
        return out;
    }

    std::unique_ptr<testing_support::LiveService> web;
    engine::Ref<WebserviceController> controller;

private:
    engine::SettingsValues _saved;
};

TEST_F(ClientAgainstService, LoginChainScoresAndALostSession) {
    controller->InsertIpAndSetOnlineStatusToTrue({});
    // The answer arrives asynchronously, so the test keeps the engine running until the flag
    // turns, for at most 20 real seconds.
    ASSERT_TRUE(RunUntilReal([] { return IOController::Online; }, 20));

    // Registered past the client, so the client holds nothing of Ann until the login below fetches
    // her record.
    ASSERT_EQ(Direct("InsertDidiredi",
                     R"({"PlayerName":"Ann","Password":"pw","RegisteredTo":"ann@example.org",)"
                     R"("PreviousEvents":["PlayerNameSelect","PasswordSelect"]})"),
              200);
    ASSERT_EQ(Direct("InsertDidiredi",
                     R"({"PlayerName":"Bob","Password":"pw","RegisteredTo":"bob@example.org"})"),
              200);

    // ValidatePlayer, then GetPlayer, then GetMiniGame: the player is validated.
    SceneController::PlayerIsLoading = true;
    controller->ValidatePlayer("Ann", "pw", {});
    ASSERT_TRUE(RunUntilReal([] { return SceneController::PlayerIsValidated; }, 20));
    // Fatal, because the lines below dereference the record.
    ASSERT_TRUE(IOController::PlayerModel);
    EXPECT_EQ(IOController::PlayerModel->PlayerName, "Ann");
    EXPECT_EQ(IOController::PlayerModel->SessionToken.size(), 64u);
    EXPECT_EQ(IOController::PlayerModel->PreviousEvents.size(), 2u);
    EXPECT_EQ(IOController::PlayerModel->Password, "");

    // A score sent through the request routine with the session's token shows in the list.
    Webservice::Models::HighScoreModel score;
    score.PlayerName = "Ann";
    // The score is accepted on the strength of the session that the login chain left in the
    // client's record.
    score.SessionToken = IOController::PlayerModel->SessionToken;
    score.Statistic = "Asteroids";
    score.Score = "1234";
    std::int64_t status = 0;
    std::string text;
    RequestHandler h;
    // Captures locals by reference, so they have to outlive the requests; each request is awaited
    // before the test moves on.
    h.OK = [&](std::int64_t code, const std::string& t) { status = code, text = t; };
    controller->OpenRequest("InsertHighscore", Webservice::Models::ToJson(score), h);
    ASSERT_TRUE(RunUntilReal([&] { return status == 200; }, 20));
    // Cleared so that the second wait can't be satisfied by the first answer. The same handler
    // serves both requests and overwrites the text.
    status = 0;
    controller->OpenRequest("GetHighestScores", R"({"Statistic":"Asteroids"})", h);
    ASSERT_TRUE(RunUntilReal([&] { return status == 200; }, 20));
    // The list is one JSON string with name and score joined by a semicolon. Bob has sent no
    // score, so Ann's entry stands alone.
    EXPECT_EQ(text, "\"Ann;1234\"");

    // The session upkeep passes while the token is current ...
    controller->CheckZorbitPlayer();
    // The condition is never true, so this just runs the engine for half a second, giving the
    // upkeep time to be answered. That nothing happens can't be waited for in any other way.
    RunUntilReal([] { return false; }, 0.5);
    EXPECT_FALSE(SceneController::ForcedOffline);
    // ... and a login elsewhere ends this session: the next upkeep forces the game offline.
    ASSERT_EQ(Direct("ValidatePlayer", R"({"PlayerName":"Ann","Password":"pw"})"), 200);
    // The client still holds the old token, which the direct login has just made stale.
    controller->CheckZorbitPlayer();
    ASSERT_TRUE(RunUntilReal([] { return SceneController::ForcedOffline; }, 20));
    EXPECT_FALSE(SceneController::PlayerIsValidated);
}

// Each operation's body, exactly as the client writes it, is one the service takes.
TEST_F(ClientAgainstService, EveryClientOperationIsAccepted) {
    // Targets for the score operations to write to; what they show is not checked here.
    auto* names = engine::SceneObject::Create("Names")->AddComponent<engine::Label>();
    auto* scores = engine::SceneObject::Create("Scores")->AddComponent<engine::Label>();
    // Dots and underscores on both sides of the @ check that client and service agree on such
    // addresses.
    const std::string email = "ann.b_1@mail_host.example.org";
    controller->InsertIpAndSetOnlineStatusToTrue({});
    ASSERT_TRUE(RunUntilReal([] { return IOController::Online; }, 20));
    controller->InsertPlayer(email, "Ann", "first-pw", {});
    // The record appears once the registration is answered. The operations below depend on it for
    // the player and the session.
    ASSERT_TRUE(RunUntilReal([] { return IOController::PlayerModel != nullptr; }, 20));

    // From here the operations are started one after another without waiting, so the service may
    // take them in another order. That is why the checks look at statuses rather than contents.
    controller->UpdatePreviousEvent();
    controller->CheckZorbitPlayer();
    controller->InsertHighScore("Zorbit", "1");
    controller->InsertHighScoreOriginal("AsteroidRacer2D", "1234");
    // The arguments choose the service function: these four calls are expected to reach four
    // different functions, once each.
    controller->GetPlayerScores("Credits", names, scores, false, false);
    controller->GetPlayerScores("Zorbit", names, scores, false, true);
    controller->GetHighScores("AsteroidRacer2D", names, scores, false);
    controller->GetHighScores("RnDTimedTest", names, scores, true);
    // Returns a callable that gives an empty optional until the answer is in; it is polled further
    // down.
    auto list = controller->GetZorbitHighScores("Zorbit");
    controller->SendMail(email, "Hello", "Nice game");
    // An eight-byte PNG signature and 3000 bytes of filler, 3008 in all. There is no decodable
    // picture behind the signature, and the upload is still expected to be accepted.
    controller->UploadImage("Ann", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, '\x02'),
                            "shot.png");
    // Whichever of this and the reset the service takes first, "second-pw" must log in afterwards.
    controller->UpdatePlayerPassword("second-pw");
    controller->ResetPlayerPassword(email, {});
    const std::vector<std::string> sent = {"InsertIpPlatformVersionCheck",
                                           "InsertDidiredi",
                                           "UpdatePreviousEvent",
                                           "UpdatePlayer",
                                           "InsertZorbitPoint",
                                           "InsertHighscore",
                                           "GetPlayerScores",
                                           "GetTenZorbitScores",
                                           "GetHighestScores",
                                           "GetLowestScores",
                                           "GetZorbitScores",
                                           "SendMail",
                                           "UploadFile",
                                           "UpdatePlayerPassword",
                                           "ResetDidirediPassword"};
    // Waits until every function has at least one logged answer, whatever its status, so a refusal
    // shows up in the next check instead of as a timeout.
    ASSERT_TRUE(RunUntilReal(
        [&] {
            return std::all_of(sent.begin(), sent.end(),
                               [&](auto& f) { return !Answered(f).empty(); });
        },
        20));
    // Comparing the whole list checks the count too: a request sent twice would give {200, 200}
    // and fail.
    for (const auto& f : sent) EXPECT_EQ(Answered(f), std::vector<int>{200}) << f;
    // A lost session would have set this flag, so none of the operations ended the session they
    // ran under.
    EXPECT_FALSE(SceneController::ForcedOffline);
    // The raw list reached the client (its content depends on which request the service took
    // first).
    EXPECT_TRUE(RunUntilReal([&] { return list().has_value(); }, 20));

    // The new password logs in through the whole chain; then the guest's record is taken too.
    controller->ValidatePlayer("Ann", "second-pw", {});
    ASSERT_TRUE(RunUntilReal([] { return SceneController::PlayerIsValidated; }, 20));
    // The service logs a request just after answering it.
    ASSERT_TRUE(RunUntilReal([&] { return !Answered("GetMiniGame").empty(); }, 20));
    // The login chain sends one request for each of its three steps.
    EXPECT_EQ(Answered("ValidatePlayer"), std::vector<int>{200});
    EXPECT_EQ(Answered("GetPlayer"), std::vector<int>{200});
    EXPECT_EQ(Answered("GetMiniGame"), std::vector<int>{200});
    // The guest gives no password, and the request to wait for is InsertGuestLogin.
    controller->ValidatePlayer("guest", "", {});
    ASSERT_TRUE(RunUntilReal([&] { return !Answered("InsertGuestLogin").empty(); }, 20));
    EXPECT_EQ(Answered("InsertGuestLogin"), std::vector<int>{200});
}

TEST_F(ClientAgainstService, WrongPasswordClearsLoading) {
    ASSERT_EQ(Direct("InsertDidiredi",
                     R"({"PlayerName":"Ann","Password":"pw","RegisteredTo":"ann@example.org"})"),
              200);
    // Set by hand before the login starts, so that the wait below can end only if the failure path
    // clears it.
    SceneController::PlayerIsLoading = true;
    controller->ValidatePlayer("Ann", "nope", {});
    ASSERT_TRUE(RunUntilReal([] { return !SceneController::PlayerIsLoading; }, 20));
    // Loading has ended, but without a validated player: the two flags have to be read together.
    EXPECT_FALSE(SceneController::PlayerIsValidated);
}

TEST(EmbeddedDefault, StartsTheServiceOnlyWithoutAnAddressAndTrustsItsAuthority) {
    testing_support::TempDir temp;
    auto saved = engine::Settings::Current();
    // A copy to edit; the original stays untouched for the restore at the end.
    auto v = saved;
    v.ServiceBaseUrl = "https://game.example.org";
    engine::Settings::Set(v);
    // With an address set, no service is started, the result is null and the address is left as it
    // was.
    EXPECT_EQ(engine::net::EmbeddedService::StartIfNoServiceSet(temp.Path()), nullptr);
    EXPECT_EQ(engine::Settings::Current().ServiceBaseUrl, "https://game.example.org");

    v.ServiceBaseUrl.clear();
    engine::Settings::Set(v);
    // Tells the starter which program to run, using a path supplied by the build. The last
    // argument lets it replace a value already in the environment.
    setenv("VANTOR_SERVICE_EXE", VANTOR_SERVICE_EXE, 1);
    auto embedded = engine::net::EmbeddedService::StartIfNoServiceSet(temp.Path() / "service");
    ASSERT_TRUE(embedded);
    // Starting also rewrites the settings: the address becomes that of the new service, and the CA
    // file points to the certificate in its data directory. Client requests then need no further
    // setup.
    EXPECT_EQ(engine::Settings::Current().ServiceBaseUrl, embedded->BaseUrl());
    EXPECT_EQ(engine::Settings::Current().CaFile, (temp.Path() / "service" / "ca.pem").string());
    // Kept in a local so that the process can still be looked up after Stop.
    pid_t pid = embedded->Pid();
    embedded->Stop();
    // Signal 0 delivers nothing and only checks that the process exists. A process that has ended
    // but not been waited for would still be found, so a failure here proves both.
    EXPECT_NE(::kill(pid, 0), 0);  // gone, and reaped
    engine::Settings::Set(saved);
}

}  // namespace
