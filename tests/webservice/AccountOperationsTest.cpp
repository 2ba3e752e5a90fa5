// The account operations against the scriptable loopback HTTPS server: what each sends, and what
// each answer does to the current player, the login flags, the labels and the screens.
#include "AccountFixture.h"

using namespace account_test;
using Enumerations::Event;
using testing_support::ScriptedAnswer;
namespace Models = Webservice::Models;

namespace {

// Spliced unquoted into PlayerAnswer as the value of PreviousEvents, so it has to be a complete
// JSON value of its own.
const std::string NO_EVENTS = "[]";
// The same list in its wrapped form, an object with the items under $values. The login tests
// expect it to read as PlayerNameSelect then PasswordSelect, so the reader has to look inside the
// wrapper.
const std::string WITH_PASSWORD =
    R"({"$type":"x","$values":["PlayerNameSelect","PasswordSelect"]})";

// The two calls come with no frame between them. The first lists the check as running before any
// answer can arrive, so the second finds it listed and sends nothing.
TEST_F(AccountTest, VersionCheckOncePerFrameAndOnlineOn200) {
    // Build leaves the label inactive. It is switched on here, or the later check that a 200 hides
    // it would hold without anything having been done.
    label->Owner().SetActive(true);
    web->InsertIpAndSetOnlineStatusToTrue(label);
    web->InsertIpAndSetOnlineStatusToTrue(label);
    ASSERT_TRUE(RunUntilReal([] { return IOController::Online; }, 20));
    EXPECT_FALSE(label->Owner().ActiveSelf());
    // One request is already in by now, so this mainly spends the extra 0.3 seconds in which a
    // duplicate from the second call would show up.
    Settle(1);
    EXPECT_EQ(Functions(), std::vector<std::string>{"InsertIpPlatformVersionCheck"});
    EXPECT_EQ(server->Received()[0].Method, "GET");
}

// The check keeps its name listed after any answer but 200 (an answer no callback takes too),
// so the login screen's call every frame sends nothing more in that scene.
TEST_F(AccountTest, VersionRefusedOrServerErrorIsNotRepeatedInTheScene) {
    // An empty key stands for two expectations: the label's text is untouched and the label stays
    // hidden.
    struct Row {
        int status;
        int incorrectVersion;
        std::string key;
    };
    // Three ways to be refused: 400 calls IncorrectVersion and leaves the label alone, 500 writes
    // to the label and calls nothing, and 302 does neither.
    for (const Row& row : {Row{400, 1, ""}, Row{500, 0, "DatabaseController/Meridane Server Error"},
                           Row{302, 0, ""}}) {
        // Each row needs a fresh scene. Build makes a login menu with its counters at zero and a
        // hidden label, and the name the previous row left listed would otherwise hold back this
        // row's request.
        LoadScene([this] { Build(); }, "LoginScreen");
        server->ClearReceived();
        server->Script("InsertIpPlatformVersionCheck", {row.status, ""});
        web->InsertIpAndSetOnlineStatusToTrue(label);
        ASSERT_TRUE(RunUntilReal(
            [&] {
                return server->ReceivedCount() == 1 &&
                       login->incorrectVersion == row.incorrectVersion && label->Key() == row.key;
            },
            20))
            << row.status;
        // Plays the login screen's part, one call in each of 30 frames. The count checked
        // afterwards must still be the 1 from before the loop.
        for (int i = 0; i < 30; ++i) {
            web->InsertIpAndSetOnlineStatusToTrue(label);
            Step();
        }
        Settle(1);
        EXPECT_EQ(server->ReceivedCount(), 1u) << row.status;
        EXPECT_FALSE(IOController::Online);
        EXPECT_EQ(label->Owner().ActiveSelf(), !row.key.empty());
    }
}

TEST_F(AccountTest, VersionCheckRetriesOneSecondAfterANetworkFailure) {
    UseClosedPort();
    web->InsertIpAndSetOnlineStatusToTrue(label);
    ASSERT_TRUE(
        RunUntilReal([&] { return logs.HasSubstring("ERROR! Failed to get online: "); }, 20));
    EXPECT_EQ(label->Key(), "DatabaseController/No Connection");
    EXPECT_TRUE(label->Owner().ActiveSelf());
    // Calls made every frame for just under a second of game time start nothing new.
    for (int i = 0; i < 54; ++i) {
        web->InsertIpAndSetOnlineStatusToTrue(label);
        Step();
    }
    // A reference to the controller's own list, not a copy, so the later checks on it see names
    // come and go as frames are stepped.
    auto& running = web->GetQueriesRunning();
    EXPECT_EQ(std::count(running.begin(), running.end(), "InsertIpPlatformVersionCheck"), 1);
    // The name is listed once, and so must the error be logged once. Searching with rfind from
    // position 0 can match only at the start of an entry, so each entry that begins with the text
    // adds 1.
    int failures = 0;
    for (auto& e : logs.Entries())
        failures += e.text.rfind("ERROR! Failed to get online: ", 0) == 0;
    EXPECT_EQ(failures, 1);
    // After the second the next call sends again.
    Step(12);
    EXPECT_TRUE(running.empty());
    web->InsertIpAndSetOnlineStatusToTrue(label);
    // Read with no step after the call: the name is listed during the call itself, which is what
    // stops a second call in the same frame.
    EXPECT_EQ(running.size(), 1u);
    // The same failure again is not logged again: no error line every second while offline.
    ASSERT_TRUE(RunUntilReal([&] { return running.empty(); }, 20));
    // The count runs over the whole log again and includes the first failure, so a total of 1
    // means the second attempt added no line.
    failures = 0;
    for (auto& e : logs.Entries())
        failures += e.text.rfind("ERROR! Failed to get online: ", 0) == 0;
    EXPECT_EQ(failures, 1);
}

// Follows the token through the chain. The first answer gives abc, which goes out with GetPlayer;
// the record that comes back holds from-record, which goes out with GetMiniGame. The two texts
// differ so that each body shows which token was used. Validation comes only at the end of the
// three requests.
TEST_F(AccountTest, LoginChainTakesTheTokenAndTheRecordAndValidates) {
    server->Script("ValidatePlayer", {200, "\"abc\""});
    server->Script("GetPlayer", {200, PlayerAnswer("Ann", WITH_PASSWORD)});
    server->Script("GetMiniGame", {200, ""});
    SceneController::PlayerIsLoading = true;
    web->ValidatePlayer("Ann", "secret", label);
    ASSERT_TRUE(RunUntilReal([] { return SceneController::PlayerIsValidated; }, 20));
    Settle(3);
    EXPECT_EQ(Functions(),
              (std::vector<std::string>{"ValidatePlayer", "GetPlayer", "GetMiniGame"}));

    auto sent = Models::FromJson<Vantor::PlayerModel>(BodyOf("ValidatePlayer"));
    EXPECT_EQ(sent.PlayerName, "Ann");
    EXPECT_EQ(sent.Password, "secret");
    EXPECT_EQ(sent.Version, "0.9.42");
    // Compared as exact text and not parsed, so the type name, the order of the fields and the
    // absence of others are all fixed here.
    EXPECT_EQ(
        BodyOf("GetPlayer"),
        R"({"$type":"Webservice.Models.SessionTokenModel, Vantor","PlayerName":"Ann","SessionToken":"abc"})");
    // GetMiniGame confirms the record the service returned.
    EXPECT_EQ(Models::FromJson<Models::SessionTokenModel>(BodyOf("GetMiniGame")).SessionToken,
              "from-record");
    ASSERT_TRUE(IOController::PlayerModel);
    // The 42 comes from PlayerAnswer. The player made from the token alone has 0 credits, so this
    // shows that the full record has taken its place.
    EXPECT_EQ(IOController::PlayerModel->Credits, 42);
    EXPECT_EQ(IOController::PlayerModel->PreviousEvents,
              (std::vector<Event>{Event::PlayerNameSelect, Event::PasswordSelect}));
    EXPECT_TRUE(SceneController::PlayerIsLoading);  // the login screen clears it when it leaves
}

TEST_F(AccountTest, TokenTextOf200And201) {
    struct Row {
        int status;
        std::string answer, token;
    };
    // The two answers with an inner quote are the same six characters: quote, a, backslash, quote,
    // b, quote. Under 200 the outer quotes go and a, backslash, quote, b remain; under 201 only ab
    // remains. In the fourth row three quotes before x and two after it all go, so trimming is not
    // limited to one at each end.
    const Row rows[] = {
        {200, "\"abc\"", "abc"},   {200, "\"a\\\"b\"", "a\\\"b"},  // only the quotes at the ends go
        {201, "\"a\\\"b\"", "ab"},                                 // every backslash and quote goes
        {200, "\"\"\"x\"\"", "x"}, {201, "abc", "abc"},
    };
    for (const Row& row : rows) {
        // BodyOf returns the first match, so without this every row after the first would be
        // checked against the first row's token.
        server->ClearReceived();
        server->Script("ValidatePlayer", {row.status, row.answer});
        // Refusing the record stops the login right after the token, which leaves the token-only
        // player in place to be examined and clears PlayerIsLoading, the flag the loop waits for.
        server->Script("GetPlayer", {400, ""});
        SceneController::PlayerIsLoading = true;
        web->ValidatePlayer("Ann", "pw", label);
        ASSERT_TRUE(RunUntilReal([] { return !SceneController::PlayerIsLoading; }, 20))
            << row.answer;
        auto token = Models::FromJson<Models::SessionTokenModel>(BodyOf("GetPlayer"));
        EXPECT_EQ(token.SessionToken, row.token) << row.status << " " << row.answer;
        EXPECT_EQ(token.PlayerName, "Ann");
        // Until the record arrives the current player is a new one holding name and token only.
        ASSERT_TRUE(IOController::PlayerModel);
        EXPECT_EQ(IOController::PlayerModel->SessionToken, row.token);
        EXPECT_EQ(IOController::PlayerModel->Credits, 0);
        EXPECT_FALSE(SceneController::ForcedOffline);
    }
}

TEST_F(AccountTest, LoginWithAResetPasswordDropsPasswordSelect) {
    // The 201 is what makes the difference. The same record after a 200 keeps both events, as the
    // login chain test shows; here PasswordSelect is taken out and PlayerNameSelect stays.
    server->Script("ValidatePlayer", {201, "\"tok\""});
    server->Script("GetPlayer", {200, PlayerAnswer("Ann", WITH_PASSWORD)});
    server->Script("GetMiniGame", {409, ""});  // already confirmed counts as confirmed
    web->ValidatePlayer("Ann", "temp", label);
    ASSERT_TRUE(RunUntilReal([] { return SceneController::PlayerIsValidated; }, 20));
    EXPECT_EQ(IOController::PlayerModel->PreviousEvents,
              std::vector<Event>{Event::PlayerNameSelect});
}

TEST_F(AccountTest, RefusedLogins) {
    struct Row {
        int status;
        bool withLabel;
        std::string key;
        int failedLogins;
    };
    // The label decides more than where the text goes: a 404 without one does not reach
    // FailedLoginAttempt either, hence 0 in the second row. In all four rows the loading flag must
    // still be cleared.
    const Row rows[] = {
        {404, true, "DatabaseController/Incorrect username or password", 1},
        {404, false, "", 0},
        {500, true, "DatabaseController/Meridane Server Error", 0},
        {500, false, "", 0},
    };
    for (const Row& row : rows) {
        LoadScene([this] { Build(); }, "LoginScreen");
        server->Script("ValidatePlayer", {row.status, ""});
        SceneController::PlayerIsLoading = true;
        // The player is static and not part of the scene. Clearing it means the check below can
        // only find a player if this refused login made one.
        IOController::PlayerModel.reset();
        // An empty Ref plays a caller with no label. The scene's own label must then stay hidden
        // and without text.
        web->ValidatePlayer("Ann", "wrong", row.withLabel ? label : engine::Ref<engine::Label>());
        ASSERT_TRUE(RunUntilReal([] { return !SceneController::PlayerIsLoading; }, 20))
            << row.status;
        EXPECT_EQ(label->Key(), row.key);
        EXPECT_EQ(label->Owner().ActiveSelf(), row.withLabel);
        EXPECT_EQ(login->failedLogins, row.failedLogins);
        EXPECT_FALSE(IOController::PlayerModel);
        EXPECT_FALSE(SceneController::PlayerIsValidated);
    }
}

TEST_F(AccountTest, LoginWithoutConnectionIsLoggedAndCanBeRetried) {
    UseClosedPort();
    SceneController::PlayerIsLoading = true;
    web->ValidatePlayer("Ann", "pw", label);
    ASSERT_TRUE(RunUntilReal([] { return !SceneController::PlayerIsLoading; }, 20));
    EXPECT_TRUE(logs.HasSubstring("ERROR! No Internet: "));
    EXPECT_EQ(label->Key(), "DatabaseController/No Connection");  // the player sees why
    EXPECT_EQ(WebserviceController::_FailedAttempts, 0);          // its own callback: not counted
}

// A registration the service never answers must not say "Registering..." for good.
TEST_F(AccountTest, RegistrationWithoutConnectionSaysSoAndMayBeSentAgain) {
    UseClosedPort();
    NewPlayerMenuController::Validating = true;
    web->InsertPlayer("a@example.org", "Neo", "pw", label);
    ASSERT_TRUE(RunUntilReal([] { return !NewPlayerMenuController::Validating; }, 20));
    EXPECT_EQ(label->Key(), "DatabaseController/No Connection");
    EXPECT_EQ(label->GetColor(), (engine::Color{1, 0, 0, 1}));
    EXPECT_TRUE(MenuControl::NewPlayerMenu->IsMenuOpen);
}

// Not left pending: the login screen would wait for good.
TEST_F(AccountTest, AnUnreadablePlayerEndsTheLoginWithAMessage) {
    server->Script("ValidatePlayer", {200, "\"tok\""});
    server->Script("GetPlayer", {200, "<html>oops</html>"});
    SceneController::PlayerIsLoading = true;
    web->ValidatePlayer("Ann", "pw", label);
    ASSERT_TRUE(
        RunUntilReal([&] { return logs.HasSubstring("Error deserializing Player: "); }, 20));
    // Two requests are expected. The extra time would let a GetMiniGame arrive if the chain went
    // on after the unreadable record.
    Settle(2);
    EXPECT_EQ(Functions(), (std::vector<std::string>{"ValidatePlayer", "GetPlayer"}));
    EXPECT_FALSE(SceneController::PlayerIsLoading);
    EXPECT_FALSE(SceneController::PlayerIsValidated);
    EXPECT_EQ(label->Key(), "DatabaseController/Meridane Server Error");
    // The player made from the token stays current, since the unreadable text gave nothing to
    // replace it with.
    EXPECT_EQ(IOController::PlayerModel->SessionToken, "tok");
}

TEST_F(AccountTest, RefusalsOfGetPlayerAndGetMiniGameEndTheLoginWithoutForcingOffline) {
    struct Row {
        int getPlayer, getMiniGame;
    };
    // A 0 for GetMiniGame marks the rows where the refused GetPlayer has already ended the login.
    // The 403s matter most: during a login they only end it, while a 403 to UpdatePlayer also sets
    // ForcedOffline and returns to the login scene.
    for (const Row& row : {Row{400, 0}, Row{403, 0}, Row{500, 0}, Row{200, 403}, Row{200, 500}}) {
        server->Script("ValidatePlayer", {200, "\"tok\""});
        // The answer to a 200 must be a readable player, or the login would end at this step and
        // the GetMiniGame refusals would not be reached.
        server->Script("GetPlayer",
                       {row.getPlayer, row.getPlayer == 200 ? PlayerAnswer("Ann", NO_EVENTS) : ""});
        server->Script("GetMiniGame", {row.getMiniGame, ""});
        SceneController::PlayerIsLoading = true;
        web->ValidatePlayer("Ann", "pw", label);
        ASSERT_TRUE(RunUntilReal([] { return !SceneController::PlayerIsLoading; }, 20))
            << row.getPlayer;
        EXPECT_FALSE(SceneController::PlayerIsValidated);
        EXPECT_FALSE(SceneController::ForcedOffline);
        EXPECT_EQ(label->Key(), "DatabaseController/Meridane Server Error") << row.getPlayer;
    }
}

TEST_F(AccountTest, GuestLoginValidatesAtOnceAndSendsOnlyTheGuestRecord) {
    // Set to true first, so that the false read back below is a change made by the guest login.
    engine::Preferences::SetString("SaveLogin", "true");
    web->ValidatePlayer("GUEST", "anything", label);
    // Checked without stepping a frame: a guest is validated inside the call and waits for no
    // answer from the service.
    EXPECT_TRUE(SceneController::PlayerIsValidated);
    EXPECT_EQ(engine::Preferences::GetString("SaveLogin"), "false");
    ASSERT_TRUE(IOController::PlayerModel);
    const auto& guest = *IOController::PlayerModel;
    EXPECT_EQ(guest.PlayerName, "guest");
    EXPECT_EQ(guest.Experience, 1);
    EXPECT_EQ(guest.CurrentEvent, Event::None);
    EXPECT_EQ(guest.PreviousEvents,
              (std::vector<Event>{Event::PlayerNameSelect, Event::PasswordSelect}));

    // The guest's upkeep never reaches the service.
    web->CheckZorbitPlayer();
    web->UpdatePreviousEvent();
    web->UpdatePlayerPassword("new");
    // The guest record is the one request expected. The extra time and the exact list below show
    // that the three upkeep calls sent nothing.
    Settle(1);
    EXPECT_EQ(Functions(), std::vector<std::string>{"InsertGuestLogin"});
    auto record = Models::FromJson<Vantor::PlayerModel>(BodyOf("InsertGuestLogin"));
    // The record sent is separate from the current player: it carries the machine's name, while
    // the player in the game goes on being called guest.
    EXPECT_EQ(record.PlayerName, Vantor::PlayerModel::MachineName());
    EXPECT_EQ(record.Version, "0.9.42");
    EXPECT_EQ(IOController::PlayerModel->PlayerName, "guest");
}

TEST_F(AccountTest, PasswordResetSaysTheSameForKnownAndUnknownAddresses) {
    struct Row {
        int status;
        std::string key;
        bool clearsLoading;
    };
    // A 200 and a 404 give the same text, so the message does not tell whether the address is
    // known. Of these answers only the 400 clears the loading flag.
    const Row rows[] = {{200, "DatabaseController/Password reset email", false},
                        {404, "DatabaseController/Password reset email", false},
                        {400, "DatabaseController/Could not find email address", true},
                        // A limit reached or a server fault: said, not passed over in silence.
                        {429, "DatabaseController/Too many reset mails", false},
                        {500, "DatabaseController/Meridane Server Error", false}};
    for (const Row& row : rows) {
        server->ClearReceived();
        server->Script("ResetDidirediPassword", {row.status, ""});
        // The first two rows expect the same key. Without this reset the second row's wait would
        // end at once on the text left by the first, before its own answer came.
        label->SetKey("");
        SceneController::PlayerIsLoading = true;
        // The quote inside the address must reach the body as backslash and quote, or the JSON
        // would end the string after the a.
        web->ResetPlayerPassword("a\"b@example.org", label);
        ASSERT_TRUE(RunUntilReal([&] { return label->Key() == row.key; }, 20)) << row.status;
        EXPECT_EQ(SceneController::PlayerIsLoading, !row.clearsLoading);
        EXPECT_EQ(BodyOf("ResetDidirediPassword"),
                  R"({"RegisteredTo":"a\"b@example.org","Version":"0.9.42"})");
    }
    UseClosedPort();
    web->ResetPlayerPassword("a@example.org", label);
    ASSERT_TRUE(RunUntilReal(
        [&] { return label->Key() == "DatabaseController/There is no Internet"; }, 20));
    EXPECT_TRUE(logs.HasSubstring("ERROR! Something failed clientside! : "));
    // The last row, a 500, leaves the flag set, so finding it false here is the work of the
    // connection failure.
    EXPECT_FALSE(SceneController::PlayerIsLoading);
}

TEST_F(AccountTest, RegistrationInTheLoginSceneStartsTheGameAndClosesTheMenu) {
    server->Script("InsertDidiredi", {200, PlayerAnswer("Neo", WITH_PASSWORD)});
    NewPlayerMenuController::Validating = true;
    web->InsertPlayer("neo@example.org", "Neo", "pw", label);
    // This counter rises only after LoadGame's wait for the next frame. Reaching 1 means the
    // routine was really run and resumed, not merely called.
    ASSERT_TRUE(RunUntilReal([&] { return login->loadGamesRun == 1; }, 20));
    auto sent = Models::FromJson<Vantor::PlayerModel>(BodyOf("InsertDidiredi"));
    EXPECT_EQ(sent.PlayerName, "Neo");
    EXPECT_EQ(sent.RegisteredTo, "neo@example.org");
    EXPECT_EQ(sent.Password, "pw");
    EXPECT_EQ(sent.Version, "0.9.42");
    EXPECT_EQ(sent.PreviousEvents,
              (std::vector<Event>{Event::PlayerNameSelect, Event::PasswordSelect}));

    EXPECT_EQ(IOController::PlayerModel->PlayerName, "Neo");
    // As with a login, the session goes on with the token in the returned record.
    EXPECT_EQ(IOController::PlayerModel->SessionToken, "from-record");
    EXPECT_EQ(login->animations, 1);
    EXPECT_FALSE(MenuControl::NewPlayerMenu->IsMenuOpen);
    for (auto& c : colliders) EXPECT_FALSE(c->Enabled());
}

TEST_F(AccountTest, RegistrationOutsideTheLoginSceneSendsTheCurrentPlayersEvents) {
    LoadScene([this] { Build(); }, "SolarSystem");
    auto current = std::make_shared<Vantor::PlayerModel>("Old");
    // Launch is not among the events a registration in the login scene sends, so finding it in the
    // body shows that the list came from the current player.
    current->PreviousEvents = {Event::Launch, Event::PasswordSelect};
    IOController::PlayerModel = current;
    server->Script("InsertDidiredi", {409, ""});
    web->InsertPlayer("a@example.org", "New", "pw", label);
    // Only the request matters here, so the test waits for its arrival and not for the effect of
    // the 409.
    ASSERT_TRUE(RunUntilReal([&] { return server->ReceivedCount() == 1; }, 20));
    EXPECT_EQ(Models::FromJson<Vantor::PlayerModel>(BodyOf("InsertDidiredi")).PreviousEvents,
              (std::vector<Event>{Event::Launch, Event::PasswordSelect}));
}

TEST_F(AccountTest, RefusedRegistrationsShowInRedAndAllowAnotherSubmit) {
    struct Row {
        int status;
        bool withLabel;
        std::string key;
    };
    // A 429 gets the general server error here, unlike the password reset, which has a text of its
    // own for it. The rows without a label check that the form is still released when there is
    // nowhere to write.
    const Row rows[] = {{406, true, "DatabaseController/Email already exists"},
                        {409, true, "DatabaseController/Player already exists"},
                        {500, true, "DatabaseController/Meridane Server Error"},
                        {429, true, "DatabaseController/Meridane Server Error"},
                        {500, false, ""},
                        {406, false, ""}};
    for (const Row& row : rows) {
        LoadScene([this] { Build(); }, "LoginScreen");
        server->Script("InsertDidiredi", {row.status, ""});
        NewPlayerMenuController::Validating = true;
        web->InsertPlayer("a@example.org", "Neo", "pw",
                          row.withLabel ? label : engine::Ref<engine::Label>());
        ASSERT_TRUE(RunUntilReal([] { return !NewPlayerMenuController::Validating; }, 20))
            << row.status;
        EXPECT_EQ(label->Key(), row.key);
        EXPECT_EQ(label->Owner().ActiveSelf(), row.withLabel);
        if (row.withLabel) {
            EXPECT_EQ(label->GetColor(), (engine::Color{1, 0, 0, 1}));
        }
        EXPECT_FALSE(IOController::PlayerModel);
        EXPECT_TRUE(MenuControl::NewPlayerMenu->IsMenuOpen);
    }
}

TEST_F(AccountTest, UnreadableRegistrationAnswerChangesNothing) {
    auto before = std::make_shared<Vantor::PlayerModel>("Before");
    IOController::PlayerModel = before;
    server->Script("InsertDidiredi", {200, "not a player"});
    NewPlayerMenuController::Validating = true;
    web->InsertPlayer("a@example.org", "Neo", "pw", label);
    ASSERT_TRUE(
        RunUntilReal([&] { return logs.HasSubstring("Error deserializing Player: "); }, 20));
    // The form says so and may be sent again.
    EXPECT_FALSE(NewPlayerMenuController::Validating);
    EXPECT_EQ(label->Key(), "DatabaseController/Meridane Server Error");
    // Compares the pointers, not the contents: the very same player object must still be current.
    EXPECT_EQ(IOController::PlayerModel, before);
    EXPECT_EQ(login->animations, 0);
    EXPECT_TRUE(MenuControl::NewPlayerMenu->IsMenuOpen);
    for (auto& c : colliders) EXPECT_TRUE(c->Enabled());
}

// The three calls send different things: the password change builds a small record from the
// current player, while the other two send the current player whole. CheckZorbitPlayer's request
// goes by the function name UpdatePlayer.
TEST_F(AccountTest, UpkeepSendsTheCurrentPlayer) {
    auto current = std::make_shared<Vantor::PlayerModel>("Ann");
    current->SessionToken = "tok";
    current->Password = "old-digest";
    IOController::PlayerModel = current;
    web->UpdatePlayerPassword("new password");
    web->UpdatePreviousEvent();
    web->CheckZorbitPlayer();
    Settle(3);
    auto change = Models::FromJson<Vantor::PlayerModel>(BodyOf("UpdatePlayerPassword"));
    EXPECT_EQ(change.PlayerName, "Ann");
    EXPECT_EQ(change.Password, "new password");
    EXPECT_EQ(change.SessionToken, "tok");
    // The version is left empty in this record, unlike in the login and registration records,
    // which carry one.
    EXPECT_EQ(change.Version, "");
    EXPECT_NE(change.PlayerId, current->PlayerId);  // a record of its own
    EXPECT_EQ(BodyOf("UpdatePreviousEvent"), Models::ToJson(*current));
    EXPECT_EQ(BodyOf("UpdatePlayer"), Models::ToJson(*current));

    // With no current player the upkeep sends the JSON null.
    IOController::PlayerModel.reset();
    // The earlier UpdatePlayer request must go first, since BodyOf would return its body instead
    // of the null.
    server->ClearReceived();
    web->CheckZorbitPlayer();
    Settle(1);
    EXPECT_EQ(BodyOf("UpdatePlayer"), "null");
}

TEST_F(AccountTest, ExpiredSessionReturnsToTheLoginScene) {
    // Starts away from the login scene, so that the active name turning to LoginScreen is a real
    // change of scene.
    LoadScene([this] { Build(); }, "SolarSystem");
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("Ann");
    SceneController::PlayerIsValidated = true;
    server->Script("UpdatePlayer", {403, ""});
    web->CheckZorbitPlayer();
    ASSERT_TRUE(RunUntilReal([] { return engine::Scenes::ActiveName() == "LoginScreen"; }, 20));
    EXPECT_TRUE(SceneController::ForcedOffline);
    EXPECT_FALSE(SceneController::PlayerIsValidated);
}

}  // namespace

namespace {

// Outside the login scene the login screen's slot reads as none: the callbacks that would call
// it pass it over, and the rest of their work is done.
TEST_F(AccountTest, CallbacksPassOverScreensTheSceneDoesNotHave) {
    // Build still makes the counting login menu here, so the object exists while MenuControl's
    // slot for it reads as none. That is why its counters can show whether a callback reached it.
    LoadScene([this] { Build(); }, "SolarSystem");
    EXPECT_FALSE(MenuControl::LoginMenuController);
    ASSERT_TRUE(MenuControl::NewPlayerMenuController);
    // Each of the three answers would call the login menu in its own scene: the 400 through
    // IncorrectVersion, the 404 through FailedLoginAttempt, and the accepted registration through
    // the button animation and LoadGame.
    server->Script("InsertIpPlatformVersionCheck", {400, ""});
    server->Script("ValidatePlayer", {404, ""});
    server->Script("InsertDidiredi", {200, PlayerAnswer("Neo", "[]")});
    SceneController::PlayerIsLoading = true;
    web->InsertIpAndSetOnlineStatusToTrue(label);
    web->ValidatePlayer("Ann", "pw", label);
    web->InsertPlayer("neo@example.org", "Neo", "pw", label);
    // The login and the registration run side by side and may finish in either order, so the wait
    // needs the effect of both: a current player from one and the cleared loading flag from the
    // other.
    ASSERT_TRUE(RunUntilReal(
        [] { return IOController::PlayerModel && !SceneController::PlayerIsLoading; }, 20));
    Settle(3);
    EXPECT_EQ(
        login->incorrectVersion + login->failedLogins + login->animations + login->loadGamesStarted,
        0);
    // The refused login still writes its text, and the registration still closes its menu and
    // disables the colliders: only the calls to the login menu are left out.
    EXPECT_EQ(label->Key(), "DatabaseController/Incorrect username or password");
    EXPECT_FALSE(MenuControl::NewPlayerMenu->IsMenuOpen);
    for (auto& c : colliders) EXPECT_FALSE(c->Enabled());
}

}  // namespace
