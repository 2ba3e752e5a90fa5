// The account screens' edge cases against the scriptable test server: the login screen's saved
// login, ';' rule, keys, drags, launch and version refusal; the registration's checks and keys;
// the password choice's agreement and keys; the reset form; the language buttons.
#include <algorithm>

#include "AccountScreensFixture.h"
#include "engine/core/SystemLanguage.h"
#include "engine/core/Time.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/Tween.h"

using namespace engine;

namespace {

// Works against the scriptable test server. Tests with a table of cases call TearDown and SetUp by
// hand at the end of a row: this makes a new server, so ReceivedCount starts from zero for the
// next row, and the last SetUp leaves a complete fixture for the framework's own TearDown.
class EdgeTest : public AccountScreensTest {
protected:
    void SetUp() override {
        AccountScreensTest::SetUp();
        StartTestServer();
        // Overrides the default answer of 200 with an empty body, so a login attempt reaches the
        // server and can be counted but is not accepted. A test that needs another answer or a
        // delay scripts this function again after SetUp.
        server->Script("ValidatePlayer", {404, ""});
    }
    // The login scene, online.
    void AtLogin() {
        // Starts without the intro movie, then waits in real time until the version check has put
        // the client online. The extra Step gives the login screen one frame in which to react to
        // being online.
        StartAtLogin();
        ASSERT_TRUE(Online());
        Step();
    }
    void Settle() {
        // The condition is never true, so this runs frames for the full 0.3 s of real time.
        // Expectations that nothing was sent depend on it, because a wrong request needs that time
        // to reach the server before the count is read.
        RunUntilReal([] { return false; }, 0.3);
    }
    // The name and password of the last login the server received.
    std::pair<std::string, std::string> LastLogin() {
        for (auto& r : server->Received())
            if (r.Function == "ValidatePlayer") {
                auto p = Webservice::Models::FromJson<Vantor::PlayerModel>(r.Body);
                return {p.PlayerName, p.Password};
            }
        return {"<none>", "<none>"};
    }
    void SelectObject(const Component* c) {
        // A null component clears the selection, which is how the Nothing rows of the key tables
        // are set up.
        InputDispatcher::SetSelected(c ? c->OwnerPtr() : nullptr);
    }
};

TEST_F(EdgeTest, TheSavedLoginAndTheAutomaticLogin) {
    // A null saveLogin means that no preference is written at all, as on a first start; name and
    // password are then null too and are not read. The fields from shownName on are what the
    // screen has to show and do.
    struct Case {
        const char* saveLogin;
        const char* name;
        const char* password;
        bool forced;
        const char* shownName;
        bool ticked;
        bool logsIn;
    };
    // An automatic login needs the saved switch, a name and a password together. With "true",
    // "Ann" and an empty password the name is shown and the box is ticked, but no request goes
    // out; the same holds for an empty name.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false, "guest", false, false},
        {"false", "Ann", "pw-ann", false, "guest", false, false},
        {"true", "Ann", "pw-ann", false, "Ann", true, true},
        {"true", "Ann", "", false, "Ann", true, false},
        {"true", "", "pw-ann", false, "", true, false},
        {"true", "Ann", "pw-ann", true, "Ann", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.saveLogin ? c.saveLogin : "none") + " " +
                     (c.name ? c.name : "") + "/" + (c.password ? c.password : "") +
                     (c.forced ? " forced" : ""));
        if (c.saveLogin) {
            Preferences::SetString("SaveLogin", c.saveLogin);
            Preferences::SetString("PlayerName", c.name);
            // The saved password goes through SetProtectedString, unlike the name and the switch,
            // which are plain strings.
            Preferences::SetProtectedString("Password", c.password);
        }
        // Assigned in every row, before the scene is loaded, so that a forced row differs from the
        // earlier ones from its first frame on.
        SceneController::ForcedOffline = c.forced;
        // Passing true leaves JustLoggedIn as it is, so the intro is part of this start. The
        // inputs already have to show the saved values while it runs.
        StartAtLogin(true);
        EXPECT_EQ(Login().PlayerName->Value(), c.shownName);
        EXPECT_EQ(Login().SaveCheckbox->Value(), c.ticked);
        ASSERT_TRUE(Online());
        // The automatic login is looked for after the intro has been ended. Step lets the screen
        // see the end, and Settle gives the request time to arrive.
        SceneController::OfMainCamera()->EndMovie();
        Step();
        Settle();
        EXPECT_EQ(server->ReceivedCount("ValidatePlayer"), c.logsIn ? 1u : 0u);
        if (c.logsIn) {
            EXPECT_EQ(LastLogin().second, c.password);
        }
        if (c.forced) {
            // Being forced offline suppresses the automatic login but must not switch the saved
            // login off for later visits.
            EXPECT_EQ(Preferences::GetString("SaveLogin", ""), "true");
        }
        // Never again on this visit.
        Step(5);
        Settle();
        EXPECT_EQ(server->ReceivedCount("ValidatePlayer"), c.logsIn ? 1u : 0u);
        TearDown();
        SetUp();
    }
}

TEST_F(EdgeTest, APlainSavedPasswordIsStillRead) {
    Preferences::SetString("SaveLogin", "true");
    Preferences::SetString("PlayerName", "Ann");
    // Written with SetString instead of SetProtectedString, so the stored value is the bare text.
    // The input has to show it unchanged.
    Preferences::SetString("Password", "plain-pw");
    StartAtLogin();
    EXPECT_EQ(Login().Password->Value(), "plain-pw");
}

TEST_F(EdgeTest, ASemicolonSendsBothEmpty) {
    struct Case {
        const char* name;
        const char* password;
        const char* sentName;
        const char* sentPassword;
    };
    // One semicolon in either field empties both: "Ann" with "pw;1" is sent as two empty strings,
    // not as "Ann" with an empty password. The last row shows that blanks around the entries are
    // sent as typed, not trimmed.
    for (const auto& c : {Case{"Ann", "pw;1", "", ""}, Case{"A;nn", "pw1", "", ""},
                          Case{" Ann ", " pw1 ", " Ann ", " pw1 "}}) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password);
        AtLogin();
        LogIn(c.name, c.password);
        ASSERT_TRUE(WaitReal([&] { return server->ReceivedCount("ValidatePlayer") == 1; }));
        EXPECT_EQ(LastLogin(),
                  std::make_pair(std::string(c.sentName), std::string(c.sentPassword)));
        TearDown();
        SetUp();
    }
}

TEST_F(EdgeTest, TwoQuickPressesSendOneValidation) {
    server->Script("ValidatePlayer", {404, "", 0.5});  // the first is still on its way
    AtLogin();
    TypeInto(Login().PlayerName, "Ann");
    TypeInto(Login().Password, "pw");
    // Click is used instead of ClickOn, which would run 12 more frames between the two presses.
    // With the answer delayed by 0.5 s, the second press falls while the first validation is open.
    Click(CenterOfObject(Login().RocketButton->Owner()));
    Click(CenterOfObject(Login().RocketButton->Owner()));
    // Waits out the delayed answer first, since Settle alone is shorter than the 0.5 s delay. The
    // time after it would reveal a second request sent once the first had ended.
    ASSERT_TRUE(WaitReal([] { return !SceneController::PlayerIsLoading; }));
    Settle();
    EXPECT_EQ(server->ReceivedCount("ValidatePlayer"), 1u);
}

TEST_F(EdgeTest, LoginKeys) {
    // The values index the targets array in the loop below, so both must keep the same order.
    enum Target { Name, Pass, Box, Rocket, Nothing };
    struct Case {
        Target selected;
        Key key;
        bool validates;
        bool inverts;
    };
    // On the check box, Space and KeypadEnter invert it while Return does nothing; on the rocket
    // all three keys log in. In the name input Space is ordinary text, and with nothing selected
    // Return has no effect.
    const Case cases[] = {
        {Name, Key::Return, true, false},        {Name, Key::KeypadEnter, true, false},
        {Name, Key::Space, false, false},        {Pass, Key::Return, true, false},
        {Pass, Key::KeypadEnter, true, false},   {Box, Key::Space, false, true},
        {Box, Key::KeypadEnter, false, true},    {Box, Key::Return, false, false},
        {Rocket, Key::Space, true, false},       {Rocket, Key::Return, true, false},
        {Rocket, Key::KeypadEnter, true, false}, {Nothing, Key::Return, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.selected)) + " " + KeyName(c.key));
        AtLogin();
        // Replaces the guest name that the screen starts with. The guest launches without an
        // accepted validation, so a player's name is needed to have a request to count.
        Login().PlayerName->SetValue("Ann");
        Component* targets[] = {Login().PlayerName.Get(), Login().Password.Get(),
                                Login().SaveCheckbox.Get(), Login().RocketButton.Get(), nullptr};
        SelectObject(targets[c.selected]);
        Tap(c.key);
        Settle();
        EXPECT_EQ(server->ReceivedCount("ValidatePlayer"), c.validates ? 1u : 0u);
        // The box starts clear, because no login is saved here, so its value after the key equals
        // whether the key inverted it.
        EXPECT_EQ(Login().SaveCheckbox->Value(), c.inverts);
        TearDown();
        SetUp();
    }
}

TEST_F(EdgeTest, KeysReachTheLoginOnlyWhileItIsOnTop) {
    AtLogin();
    ClickOn(Login().ForgotPassword);
    // Selects the password input directly although the reset dialog lies over the login, so the
    // key is refused because of the menu order and not for want of a selection.
    SelectObject(Login().Password.Get());
    Tap(Key::KeypadEnter);
    Settle();
    EXPECT_EQ(server->ReceivedCount("ValidatePlayer"), 0u);
    // Once the dialog is closed, the login is on top again and its keys work.
    ClickOn(Reset().CancelButton);
    EXPECT_TRUE(MenuControl::LoginMenu->IsTop());
    Login().PlayerName->SetValue("Ann");
    SelectObject(Login().Password.Get());
    Tap(Key::Return);
    Settle();
    EXPECT_EQ(server->ReceivedCount("ValidatePlayer"), 1u);
}

TEST_F(EdgeTest, DraggingOverTheRocketAndTheCheckBoxHighlightsThem) {
    AtLogin();
    // Presses at the start point and runs a frame so that the press is taken in, then moves over
    // the target and one pixel further to produce movement while already over it. The mouse button
    // stays down, so the caller decides where the drag ends.
    auto drag = [&](Vector2 from, Vector2 over, Vector2 to) {
        Input::MoveMouse(from);
        Input::PressMouse();
        Step();
        Input::MoveMouse(over);
        Step();
        Input::MoveMouse(over + Vector2{1, 1});
        Step();
    };
    // Drags start on the new-player button; a drag shows no click.
    Vector2 source = CenterOfObject(Login().NewPlayer->Owner());
    Vector2 empty{900, 500};
    drag(source, CenterOfObject(Login().RocketButton->Owner()), {});
    EXPECT_TRUE(Login().RocketButtonHoverOver->Enabled());
    Input::MoveMouse(empty);
    Step();
    EXPECT_FALSE(Login().RocketButtonHoverOver->Enabled()) << "dragged out";
    Input::ReleaseMouse();
    Step();

    drag(source, CenterOfObject(Login().SaveCheckbox->Owner()), {});
    EXPECT_TRUE(MenuControl::Instance()->_IconSelected);
    Input::ReleaseMouse();  // the drag ends over the box: it leaves it
    Step();
    EXPECT_FALSE(MenuControl::Instance()->_IconSelected);
    EXPECT_FALSE(logs.HasSubstring("without a button"));
    // The press began on the new-player button but was released elsewhere, so it must not count as
    // a click that opens the registration.
    EXPECT_FALSE(MenuControl::NewPlayerMenu->IsMenuOpen);
}

TEST_F(EdgeTest, TheLaunchHidesTheInputsAtOnceAndLeavesTwoAndAHalfSecondsLater) {
    AtLogin();
    Click(CenterOfObject(Login().RocketButton->Owner()));  // the guest
    // Taken straight after the click, before more frames run, because the checks below measure the
    // delay from here in game time, not real time.
    double started = Time::GameTime();
    Step();
    EXPECT_FALSE(Login().PlayerName->Owner().ActiveSelf());
    EXPECT_FALSE(Login().Warning->Owner().ActiveSelf());
    // With its click handlers gone, a second press on the rocket cannot start another launch
    // during the wait.
    EXPECT_TRUE(Login().RocketButton->onClick.empty());
    EXPECT_FALSE(Login().RocketButton->GetComponent<Sprite>()->Enabled());
    EXPECT_EQ(Login().RocketButton->GetComponent<AudioSource>()->PlayCount(), 1);
    EXPECT_TRUE(Login().LoginClickAnimator->Owner().ActiveSelf());
    auto* sequence = Login().LoginClickAnimator.Get();
    Step(15);
    EXPECT_GT(sequence->CurrentFrame(), 0) << "the launch plays";
    while (Time::GameTime() - started < 2.3) Step();
    EXPECT_EQ(Scenes::ActiveName(), "LoginScreen");
    // The loop above stops at about 2.3 s, still on the login screen. Twenty frames of 1/60 s add
    // about 0.33 s and bring the clock to about 2.63 s, past the 2.5 s wait.
    Step(20);
    EXPECT_EQ(Scenes::ActiveName(), "Arena");
}

// The check's connection and handshake would hold the login screen's first frame back: it goes
// out on the frame after, and only once.
TEST_F(EdgeTest, TheVersionCheckGoesOutOnTheFrameAfterTheFirst) {
    // Done by hand instead of with StartAtLogin, which runs two frames at once and would step over
    // the first frame that this test looks at.
    IOController::JustLoggedIn = false;
    engine::Scenes::Load("LoginScreen");
    auto checks = [] {
        auto* web = WebserviceController::Instance();
        // A missing client gives -1 rather than 0, so the expectation of no running check on the
        // first frame fails if the client was not built.
        if (!web) return -1;
        auto& running = web->GetQueriesRunning();
        return int(std::count(running.begin(), running.end(), "InsertIpPlatformVersionCheck"));
    };
    Step();
    EXPECT_EQ(checks(), 0);
    Step();
    EXPECT_EQ(checks(), 1);
    ASSERT_TRUE(Online());
    EXPECT_EQ(server->ReceivedCount("InsertIpPlatformVersionCheck"), 1u);
}

TEST_F(EdgeTest, ARefusedVersionShowsTheForcedUpdateAlert) {
    server->Script("InsertIpPlatformVersionCheck", {400, ""});
    // AtLogin cannot be used here, as it asserts that the client comes online, and a refused
    // version keeps it offline.
    StartAtLogin();
    ASSERT_TRUE(WaitReal([] { return MenuControl::AlertMenu->IsTop(); }));
    EXPECT_EQ(Login().Warning->Key(), "LoginMenu/WarningVersion");
    EXPECT_TRUE(Login().Warning->Owner().ActiveInHierarchy());
    // The colliders are what receives clicks, so switching them off blocks the login behind the
    // alert.
    EXPECT_FALSE(Login().RocketButton->GetComponent<BoxCollider>()->Enabled());
    EXPECT_FALSE(Login().PlayerName->GetComponent<BoxCollider>()->Enabled());
    EXPECT_FALSE(IOController::Online);
}

TEST_F(EdgeTest, OfflineTheWarningSaysConnectingAndTheRocketDoesNothing) {
    // The delay of one second keeps the client offline long enough to look at the screen and press
    // the rocket before the check is answered.
    server->Script("InsertIpPlatformVersionCheck", {200, "", 1.0});
    StartAtLogin();
    Step(3);
    EXPECT_TRUE(Login().Warning->Owner().ActiveInHierarchy());
    EXPECT_EQ(Login().Warning->Key(), "LoginMenu/WarningConnecting");
    Click(CenterOfObject(Login().RocketButton->Owner()));
    EXPECT_FALSE(SceneController::PlayerIsValidated) << "not even the guest while offline";
    EXPECT_FALSE(SceneController::PlayerIsLoading);
    ASSERT_TRUE(Online());
    EXPECT_EQ(server->ReceivedCount("InsertIpPlatformVersionCheck"), 1u)
        << "one check at a time, however many frames ask";
    EXPECT_FALSE(Login().Warning->Owner().ActiveInHierarchy());
}

// The registration's local checks: only the first failing one is reported, nothing is sent.
TEST_F(EdgeTest, RegistrationChecks) {
    struct Case {
        const char* email;
        const char* name;
        const char* password;
        const char* status;  // empty: sent
        bool emailRed, passwordRed;
    };
    // The second row breaks all three rules but reports the email, so that check comes first. The
    // guest name is refused in any letter case. Lengths count after trimming: "  abcde  " has five
    // characters left and is too short, while "secret" has six and passes. A semicolon is accepted
    // here, unlike on the login screen.
    const Case cases[] = {
        {" ann@example.org ", "Ann", "secret", "", false, false},
        {"not-an-address", "", "x", "NewPlayerMenu/Email is not valid", true, false},
        {"ann@example.org", "GuEsT", "secret", "NewPlayerMenu/Name is not valid", false, false},
        {"ann@example.org", "guest", "secret", "NewPlayerMenu/Name is not valid", false, false},
        {"ann@example.org", "   ", "secret", "NewPlayerMenu/Name is not valid", false, false},
        {"ann@example.org", "Ann", "12345", "NewPlayerMenu/Password is too short", false, true},
        {"ann@example.org", "Ann", "  abcde  ", "NewPlayerMenu/Password is too short", false, true},
        {"ann@example.org", "A;nn", "ab;cdef", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.email) + "/" + c.name + "/" + c.password);
        // An answer that comes after the form has been looked at.
        server->Script("InsertDidiredi", {409, "", 1.0});
        AtLogin();
        ClickOn(Login().NewPlayer);
        TypeInto(NewPlayer().EmailInput, c.email);
        TypeInto(NewPlayer().PlayerNameInput, c.name);
        TypeInto(NewPlayer().PasswordInput, c.password);
        ClickOn(NewPlayer().SubmitButton);
        auto* status = NewPlayer().PlayerRegistrationLabel.Get();
        bool sent = std::string(c.status).empty();
        if (sent) {
            EXPECT_EQ(status->Key(), "NewPlayerMenu/Validating new player");
            EXPECT_EQ(status->GetColor(), Color::White());
            ASSERT_TRUE(WaitReal([&] { return server->ReceivedCount("InsertDidiredi") == 1; }));
            auto body =
                Webservice::Models::FromJson<Vantor::PlayerModel>(server->Received().back().Body);
            EXPECT_EQ(body.RegisteredTo, textrules::Trim(c.email));
            EXPECT_EQ(body.Password, textrules::Trim(c.password));
        } else {
            EXPECT_EQ(status->Key(), c.status);
            EXPECT_EQ(status->GetColor(), Color::Red());
            Settle();
            EXPECT_EQ(server->ReceivedCount("InsertDidiredi"), 0u);
            EXPECT_FALSE(NewPlayerMenuController::Validating);
        }
        // A caption turns red just for the field at fault. The name has no such mark here: its
        // rows expect both of these captions to keep their colour.
        EXPECT_EQ(NewPlayer().EmailInput->Caption->GetColor() == Color::Red(), c.emailRed);
        EXPECT_EQ(NewPlayer().PasswordInput->Caption->GetColor() == Color::Red(), c.passwordRed);
        TearDown();
        SetUp();
    }
}

TEST_F(EdgeTest, RegistrationKeys) {
    enum Target { Nothing, Box, Cancel, Email };
    struct Case {
        Target selected;
        Key key;
        bool submits, closes;
        bool boxAfter;
    };
    // Return and KeypadEnter act differently on the check box: Return and Space leave it ticked,
    // KeypadEnter leaves it clear, and none of them submits. With nothing or a text input
    // selected, the key submits the form; on the cancel button it closes it.
    const Case cases[] = {
        {Nothing, Key::Return, true, false, false},
        {Email, Key::KeypadEnter, true, false, false},
        {Box, Key::Return, false, false, true},
        {Box, Key::KeypadEnter, false, false, false},
        {Box, Key::Space, false, false, true},
        {Cancel, Key::Return, false, true, false},
        {Cancel, Key::KeypadEnter, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.selected)) + " " + KeyName(c.key));
        AtLogin();
        ClickOn(Login().NewPlayer);
        NewPlayer().EmailInput->SetValue("ann@example.org");
        NewPlayer().PlayerNameInput->SetValue("Ann");
        NewPlayer().PasswordInput->SetValue("secret");
        // Follows the order of this test's own Target, where Nothing comes first, unlike in the
        // login keys test.
        Component* targets[] = {nullptr, NewPlayer().SaveCheckbox.Get(),
                                NewPlayer().CancelButton.Get(), NewPlayer().EmailInput.Get()};
        SelectObject(targets[c.selected]);
        Tap(c.key);
        Settle();
        EXPECT_EQ(server->ReceivedCount("InsertDidiredi"), c.submits ? 1u : 0u);
        EXPECT_EQ(!MenuControl::NewPlayerMenu->IsMenuOpen, c.closes);
        EXPECT_EQ(NewPlayer().SaveCheckbox->Value(), c.boxAfter);
        if (c.closes) {
            // Closing the registration has to make the login behind it clickable again.
            EXPECT_TRUE(Login().RocketButton->GetComponent<BoxCollider>()->Enabled());
        }
        TearDown();
        SetUp();
    }
}

TEST_F(EdgeTest, ARegistrationWithTheBoxClearKeepsTheEarlierSavedLogin) {
    savedlogin::Save("Old", "old-pw");
    // Written after Save, so that the switch is off when the scene starts while the name and
    // password stay stored.
    Preferences::SetString("SaveLogin", "false");
    AtLogin();
    ClickOn(Login().NewPlayer);
    NewPlayer().EmailInput->SetValue("ann@example.org");
    NewPlayer().PlayerNameInput->SetValue("Ann");
    NewPlayer().PasswordInput->SetValue("secret");
    ClickOn(NewPlayer().SubmitButton);
    EXPECT_EQ(Preferences::GetString("SaveLogin", ""), "false");
    EXPECT_EQ(savedlogin::PlayerName(), "Old");
    EXPECT_EQ(savedlogin::Password(), "old-pw");
}

TEST_F(EdgeTest, TheServicesRefusalsLetTheFormBeSentAgain) {
    for (int status : {406, 409, 500}) {
        SCOPED_TRACE(status);
        server->Script("InsertDidiredi", {status, ""});
        AtLogin();
        ClickOn(Login().NewPlayer);
        NewPlayer().EmailInput->SetValue("ann@example.org");
        NewPlayer().PlayerNameInput->SetValue("Ann");
        NewPlayer().PasswordInput->SetValue("secret");
        ClickOn(NewPlayer().SubmitButton);
        // Waits for the refusal to be handled. A submit while Validating is still set would not
        // show whether the form has been released.
        ASSERT_TRUE(WaitReal([] { return !NewPlayerMenuController::Validating; }));
        EXPECT_EQ(NewPlayer().PlayerRegistrationLabel->GetColor(), Color::Red());
        ClickOn(NewPlayer().SubmitButton);
        ASSERT_TRUE(WaitReal([&] { return server->ReceivedCount("InsertDidiredi") == 2; }));
        TearDown();
        SetUp();
        server->Script("ValidatePlayer", {404, ""});
    }
}

class PasswordSelectEdgeTest : public EdgeTest {
protected:
    // Enters the password choice directly, without a login. The online flag and a player with a
    // session token have to be in place before the scene loads. The events are the choices this
    // player has already made; by default there are none.
    void AtPasswordSelect(std::vector<Enumerations::Event> events = {}) {
        IOController::Online = true;
        auto player = std::make_shared<Vantor::PlayerModel>("Ann");
        player->SessionToken = "token";
        player->PreviousEvents = std::move(events);
        IOController::PlayerModel = player;
        Scenes::Load("PasswordSelect");
        Step(2);
    }
    engine::Button* Look() {
        return Select().ContinueButton->Owner().GetComponentInChildren<engine::Button>(true);
    }
    // Points the client at a loopback port nothing listens on.
    static void UseDeadPort() {
        int port;
        {
            // The server exists just long enough to be given a free port. Leaving the block
            // destroys it and releases the port, so a connection to it finds no listener. The
            // changed address lasts until UseAsService or the fixture's TearDown, which restores
            // the saved settings.
            testing_support::TestServer gone;
            port = gone.Port();
        }
        auto v = Settings::Current();
        v.ServiceBaseUrl = "https://127.0.0.1:" + std::to_string(port);
        Settings::Set(v);
    }
};

TEST_F(PasswordSelectEdgeTest, TheEntriesAgreeExactlyAndFromSixCharacters) {
    struct Case {
        const char* a;
        const char* b;
        bool agree;
        const char* why;  // what the status line says while Continue is grey
    };
    const char* SHORT = "PasswordSelectMenu/TooShort";
    const char* DIFFER = "PasswordSelectMenu/NotSame";
    // Nothing is trimmed or folded here: "Abcdef" and "abcdef" differ, and so do "abcdef" and
    // "abcdef " with its trailing blank. Equal entries must also have six characters, so two empty
    // ones are too short, while "abcdef" beside an empty entry is reported as different.
    for (const auto& c :
         {Case{"abcdef", "abcdef", true, ""}, Case{"abcde", "abcde", false, SHORT},
          Case{"Abcdef", "abcdef", false, DIFFER}, Case{"abcdef", "abcdef ", false, DIFFER},
          Case{"äöüßéè", "äöüßéè", true, ""}, Case{"", "", false, SHORT},
          Case{"abcdef", "", false, DIFFER}}) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b);
        AtPasswordSelect();
        Select().PasswordInput->SetValue(c.a);
        Select().VerificationInput->SetValue(c.b);
        Step();
        EXPECT_EQ(Look()->Enabled(), c.agree);
        EXPECT_EQ(Select().StatusLabel->Key(), c.why);
        auto* caption = Select().ContinueButton->Owner().GetComponentInChildren<Label>(true);
        EXPECT_EQ(caption->GetColor(),
                  c.agree ? Color::White() : PasswordSelectMenuController::GREY);
        // Continue is pressed in the rows where it is grey as well, to show that the look is
        // backed by behaviour and no password goes out.
        ClickOn(Select().ContinueButton);
        Settle();
        EXPECT_EQ(server->ReceivedCount("UpdatePlayerPassword"), c.agree ? 1u : 0u);
        TearDown();
        SetUp();
    }
}

TEST_F(PasswordSelectEdgeTest, KeysOnTheCheckBox) {
    struct Case {
        Key key;
        bool continues, inverts;
    };
    for (const auto& c : {Case{Key::Return, true, false}, Case{Key::KeypadEnter, false, true},
                          Case{Key::Space, false, true}}) {
        SCOPED_TRACE(KeyName(c.key));
        AtPasswordSelect();
        Select().PasswordInput->SetValue("abcdef");
        Select().VerificationInput->SetValue("abcdef");
        // Fetched before the key is pressed, because Return leads on to another scene and the menu
        // would no longer be the one to ask.
        Ref<Toggle> box = Select().SaveCheckbox;
        InputDispatcher::SetSelected(box->OwnerPtr());
        Tap(c.key);
        Settle();
        EXPECT_EQ(server->ReceivedCount("UpdatePlayerPassword"), c.continues ? 1u : 0u);
        if (c.continues) {
            EXPECT_TRUE(ArriveIn("Arena"));
        } else {
            ASSERT_TRUE(box);
            EXPECT_EQ(box->Value(), c.inverts);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(PasswordSelectEdgeTest, AnEarlierChoiceSendsThePasswordButNoEventUpdate) {
    // The player's events already contain the password choice, so the new password is sent but the
    // event is not recorded a second time.
    AtPasswordSelect({Enumerations::Event::PasswordSelect});
    Select().PasswordInput->SetValue("abcdef");
    Select().VerificationInput->SetValue("abcdef");
    ClickOn(Select().ContinueButton);
    ASSERT_TRUE(ArriveIn("Arena"));
    EXPECT_EQ(server->ReceivedCount("UpdatePlayerPassword"), 1u);
    EXPECT_EQ(server->ReceivedCount("UpdatePreviousEvent"), 0u);
}

TEST_F(PasswordSelectEdgeTest, OneChoiceSendsOnePasswordAndLoadsTheNextSceneOnceItIsAnswered) {
    server->Script("UpdatePlayerPassword", {200, "", 0.5});
    AtPasswordSelect();
    Select().PasswordInput->SetValue("abcdef");
    Select().VerificationInput->SetValue("abcdef");
    ClickOn(Select().ContinueButton);
    // Waits for the request to arrive, not for its answer, which is held back for 0.5 s. The
    // presses that follow therefore fall within the open request.
    ASSERT_TRUE(WaitReal([&] { return server->ReceivedCount("UpdatePlayerPassword") == 1; }));
    // More presses while the answer is on its way.
    ClickOn(Select().ContinueButton);
    Tap(Key::Return);
    EXPECT_EQ(Scenes::ActiveName(), "PasswordSelect");
    ASSERT_TRUE(ArriveIn("Arena"));
    Settle();
    EXPECT_EQ(server->ReceivedCount("UpdatePlayerPassword"), 1u);
    EXPECT_EQ(server->ReceivedCount("UpdatePreviousEvent"), 1u);
    // Counts how often the arena was built since SetUp set it to zero. Two loads in a row would
    // end in the same active scene and show up here alone.
    EXPECT_EQ(arenaLoads, 1);
}

// A password the service did not take is not chosen: the screen says so, records nothing, saves
// no login with it, and a second try that is taken leads on.
TEST_F(PasswordSelectEdgeTest, ARefusedOrLostPasswordUpdateSaysSoAndMayBeTriedAgain) {
    // The 0 is not an answer from the server: it selects the row in which the client is pointed at
    // a dead port. A redirect such as 302 counts as a refusal, just like 400 and 500.
    for (int status : {500, 400, 302, 0}) {
        SCOPED_TRACE(status);
        const std::string key =
            status == 0 ? "DatabaseController/No Connection" : "PasswordSelectMenu/Refused";
        if (status == 0) UseDeadPort();
        server->Script("UpdatePlayerPassword", {status, ""});
        // Switched off first, so that a saved login found later can only come from this screen.
        // The box is ticked below for the same reason: a login saved too early would show.
        savedlogin::SwitchOff();
        AtPasswordSelect();
        Select().PasswordInput->SetValue("abcdef");
        Select().VerificationInput->SetValue("abcdef");
        Select().SaveCheckbox->SetValue(true);
        ClickOn(Select().ContinueButton);
        ASSERT_TRUE(WaitReal([&] { return Select().StatusLabel->Key() == key; }));
        Settle();
        EXPECT_EQ(Scenes::ActiveName(), "PasswordSelect");
        EXPECT_EQ(server->ReceivedCount("UpdatePreviousEvent"), 0u);
        EXPECT_FALSE(savedlogin::IsOn());
        auto& events = IOController::PlayerModel->PreviousEvents;
        EXPECT_EQ(std::count(events.begin(), events.end(), Enumerations::Event::PasswordSelect), 0);

        // Points the client back at the test server, which the row with the dead port needs before
        // its second try can arrive.
        server->UseAsService();
        server->Script("UpdatePlayerPassword", {200, ""});
        ClickOn(Select().ContinueButton);
        ASSERT_TRUE(ArriveIn("Arena"));
        // In the row with the dead port the first try never reached the server, so just the second
        // is counted. In the others both arrived.
        EXPECT_EQ(server->ReceivedCount("UpdatePlayerPassword"), status == 0 ? 1u : 2u);
        EXPECT_EQ(server->ReceivedCount("UpdatePreviousEvent"), 1u);
        EXPECT_TRUE(savedlogin::IsOn());
        TearDown();
        SetUp();
    }
}

TEST_F(PasswordSelectEdgeTest, BackReturnsToTheLoginWithoutAPasswordChosen) {
    AtPasswordSelect();
    ClickOn(Select().BackButton);
    ASSERT_TRUE(ArriveIn("LoginScreen"));
    EXPECT_EQ(server->ReceivedCount("UpdatePlayerPassword"), 0u);
}

TEST_F(EdgeTest, TheResetFormsBlinkAndItsKeys) {
    AtLogin();
    ClickOn(Login().ForgotPassword);
    auto* background = Reset().EmailInput->GetComponent<Sprite>();
    Color before = background->GetColor();
    Reset().EmailInput->SetValue("nobody");
    ClickOn(Reset().ResetButton);  // 12 frames of 1/60 s: red still
    EXPECT_EQ(background->GetColor(), Color::Red());
    EXPECT_EQ(Reset().PasswordResetLabel->GetColor(), Color::Red());
    // Single long frames move the blink on. Counted from the click, the looks fall at about 0.2 s
    // red, 0.3 s normal, 0.55 s red, 0.8 s normal and 1.3 s normal, so it flashes twice and then
    // keeps its old colour.
    Step(1, 0.1f);
    EXPECT_EQ(background->GetColor(), before);
    Step(1, 0.25f);
    EXPECT_EQ(background->GetColor(), Color::Red());
    Step(1, 0.25f);
    EXPECT_EQ(background->GetColor(), before);
    Step(1, 0.5f);
    EXPECT_EQ(background->GetColor(), before);

    // A login in flight holds the form back.
    Reset().EmailInput->SetValue("ann@example.org");
    // Set by hand in place of a real login. The address is valid this time, so the flag is what
    // keeps the form from being sent and closed.
    SceneController::PlayerIsLoading = true;
    ClickOn(Reset().ResetButton);
    EXPECT_TRUE(MenuControl::PasswordResetMenu->IsMenuOpen);
    SceneController::PlayerIsLoading = false;

    // Return with cancel selected closes without a request.
    InputDispatcher::SetSelected(Reset().CancelButton->OwnerPtr());
    Tap(Key::Return);
    EXPECT_FALSE(MenuControl::PasswordResetMenu->IsMenuOpen);
    Settle();
    // The count covers the whole test: neither the invalid address nor the press during a login
    // sent anything.
    EXPECT_EQ(server->ReceivedCount("ResetDidirediPassword"), 0u);
}

class LanguageEdgeTest : public EdgeTest {
protected:
    void SetUp() override {
        EdgeTest::SetUp();
        SetSystemLanguageOverride("English");
        // Gives each text a mark of the language it is shown in, from that language's first two
        // letters. German shown in French reads "Fr:German", so one look at the label tells both
        // the current language and the name displayed.
        for (const char* l : {"English", "German", "French"})
            for (const char* k : {"English", "German", "French"})
                Localization::SetText(l, std::string("LanguageSelectionMenu/") + k,
                                      std::string(l).substr(0, 2) + ":" + k);
    }
    void TearDown() override {
        // The override is process-wide, so it is lifted here to keep later tests from starting in
        // English because of it.
        SetSystemLanguageOverride(std::nullopt);
        EdgeTest::TearDown();
    }
    static UIEventTrigger* ButtonFor(const std::string& language) {
        return SceneObject::Find(language + "Button")->GetComponent<UIEventTrigger>();
    }
    static LanguageSelectionMenuController* ControllerOf(const std::string& language) {
        return SceneObject::Find(language + "Button")
            ->GetComponent<LanguageSelectionMenuController>();
    }
    static Tween* TweenOf(const std::string& language) {
        return SceneObject::Find(language + "Button")->GetComponent<Tween>();
    }
    static Label& Current() {
        return *MenuControl::LanguageSelectionMenuController->CurrentLanguageLabel;
    }
};

TEST_F(LanguageEdgeTest, TheSystemLanguageStartsSelectedAndAClickSwitchesAndSaves) {
    AtLogin();
    EXPECT_EQ(Current().Text(), "En:English");
    EXPECT_TRUE(ControllerOf("English")->_IsSelected);
    EXPECT_FALSE(ControllerOf("German")->_IsSelected);

    ClickOn(ButtonFor("French"));
    EXPECT_EQ(Preferences::GetString("Language", ""), "French");
    EXPECT_EQ(Localization::Language(), "French");
    EXPECT_EQ(Current().Text(), "Fr:French");
    EXPECT_TRUE(ControllerOf("French")->_IsSelected);
    EXPECT_FALSE(ControllerOf("English")->_IsSelected) << "the click deselected the other";
    EXPECT_TRUE(TweenOf("French")->Forward());

    // The same language again replays its shrink and grow.
    TweenOf("French")->Sample(1.0f);
    ClickOn(ButtonFor("French"));
    EXPECT_TRUE(TweenOf("French")->Forward());
    // ClickOn runs 12 frames after the click, in which a short tween may already have finished.
    // Either still playing or standing at its end is therefore accepted.
    EXPECT_TRUE(TweenOf("French")->Playing() || TweenOf("French")->Factor() == 1.0f);
}

TEST_F(LanguageEdgeTest, HoverPreviewsAndHoverOutPutsTheSelectedNameBack) {
    AtLogin();
    MoveTo(CenterOfObject(ButtonFor("German")->Owner()));
    // The prefix stays "En" because hovering changes the name shown, not the language itself.
    EXPECT_EQ(Current().Text(), "En:German");
    EXPECT_TRUE(MenuControl::Instance()->_IconSelected);
    MoveTo({900, 400});
    // The selected language's own name until a click has given it its display name.
    EXPECT_EQ(Current().Text(), "English");
    EXPECT_FALSE(MenuControl::Instance()->_IconSelected) << "not the last clicked: deselected";

    ClickOn(ButtonFor("German"));
    MoveTo({900, 400});
    MoveTo(CenterOfObject(ButtonFor("German")->Owner()));
    MoveTo({900, 400});
    EXPECT_TRUE(MenuControl::Instance()->_IconSelected) << "the last clicked keeps its highlight";
}

TEST_F(LanguageEdgeTest, AButtonPlacedLastIsNeverDeselected) {
    // Runs at the end of BuildLogin, before the scene's first frame, so the buttons start out with
    // the changed order of children.
    extraLogin = [] {
        // Take away the frame: the last language button becomes the last child.
        DestroyNow(SceneObject::Find("Frame"));
    };
    AtLogin();
    // Called directly with empty event data instead of by a click. Selecting English would
    // normally deselect French, but French is now the last child and keeps its selection.
    ControllerOf("French")->SelectLanguage({});
    ControllerOf("English")->SelectLanguage({});
    EXPECT_TRUE(ControllerOf("French")->_IsSelected);
    // Clears the other two by hand, so that the second selection starts with French as the one
    // still selected.
    ControllerOf("German")->_IsSelected = false;
    ControllerOf("English")->_IsSelected = false;
    ControllerOf("German")->SelectLanguage({});
    EXPECT_TRUE(ControllerOf("French")->_IsSelected);
}

TEST_F(LanguageEdgeTest, TheSecondaryLanguageUsesTheButtonOfTheNextLanguage) {
    Localization::SetText("English", "Primary", "English");
    AtLogin();
    auto* english = ControllerOf("English");
    english->_PrimaryLabel = layout::Text("Primary", &english->Owner(), {}, "");
    english->_PrimaryLabel->SetText(" English ");
    // No Step follows, so the routine has to switch, save and select before it first yields. With
    // false the change is real: German comes after English in the layout's order and becomes the
    // stored language.
    english->StartRoutine(english->ChangeSecondaryLanguage(false));
    EXPECT_EQ(Localization::Language(), "German");
    EXPECT_EQ(Preferences::GetString("Language", ""), "German");
    EXPECT_TRUE(ControllerOf("German")->_IsSelected);
    EXPECT_EQ(Current().Text(), "Ge:German");

    // A first check only shows and selects the next language.
    auto* german = ControllerOf("German");
    german->_LanguageName = " English";
    // With true the language stays German and just the display moves on: the label reads
    // "Ge:French", the name French in German texts, and the selection passes to the French button.
    german->StartRoutine(german->ChangeSecondaryLanguage(true));
    EXPECT_EQ(Localization::Language(), "German");
    EXPECT_EQ(Current().Text(), "Ge:French");
    EXPECT_TRUE(ControllerOf("French")->_IsSelected);
    EXPECT_FALSE(ControllerOf("German")->_IsSelected);
}

}  // namespace
