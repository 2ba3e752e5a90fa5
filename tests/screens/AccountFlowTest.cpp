// The account flow end to end against the reference service, driven only by input: registering,
// choosing a password, the guest, the saved login on the next start, the service's lock-out, a
// session ended elsewhere, the password reset and the interface language.
#include <algorithm>

#include "AccountScreensFixture.h"

using namespace engine;

namespace {

// Adds the start of a run with its intro movie and a reader for stored preferences. The automatic
// login depends on whether the version check or the end of the movie comes first, so that order is
// fixed here in one helper.
class AccountFlowTest : public AccountScreensTest {
protected:
    // The intro movie of a program start, ended once the version check has come back.
    void PlayIntroUntilOnline() {
        // The movie holds back the screen's first real frame. This leaves the version check time
        // to answer, so the screen is already online when the movie ends.
        StartAtLogin(true);
        EXPECT_TRUE(SceneController::OfMainCamera()->MoviePlaying);
        EXPECT_FALSE(IOController::JustLoggedIn);
        // A failed ASSERT returns from this helper and not from the calling test, which would then
        // go on with the movie still playing.
        ASSERT_TRUE(Online());
        // Three frames online with the movie still running show that being online is not enough to
        // start the saved login.
        Step(3);
        EXPECT_FALSE(SceneController::PlayerIsLoading) << "no login while the movie plays";
        SceneController::OfMainCamera()->EndMovie();
    }
    static std::string Pref(const std::string& key) {
        return Preferences::GetString(key, "<none>");
    }
};

TEST_F(AccountFlowTest, RegisterAndLandInTheArena) {
    StartService();
    StartAtLogin();
    ASSERT_TRUE(Online());
    EXPECT_FALSE(Login().Warning->Owner().ActiveSelf()) << "the connecting line goes once online";

    ClickOn(Login().NewPlayer);
    ASSERT_TRUE(MenuControl::NewPlayerMenu->IsTop());
    EXPECT_EQ(NewPlayer().PlayerRegistrationLabel->Key(), "NewPlayerMenu/UserRegistrationLabel");
    // The login controls behind the form take no clicks meanwhile.
    EXPECT_FALSE(Login().RocketButton->GetComponent<BoxCollider>()->Enabled());
    EXPECT_FALSE(Login().PlayerName->GetComponent<BoxCollider>()->Enabled());
    // The blanks around the address and the password are deliberate: the login at the end of the
    // test uses "first-pass" without them.
    TypeInto(NewPlayer().EmailInput, "  ann@example.org ");
    TypeInto(NewPlayer().PlayerNameInput, "Ann");
    TypeInto(NewPlayer().PasswordInput, " first-pass ");
    // This box belongs to the registration form. It is ticked while the login screen's box stays
    // clear, so the two disagree and the stored "SaveLogin" shows which one counted.
    ClickOn(NewPlayer().SaveCheckbox);
    ASSERT_TRUE(NewPlayer().SaveCheckbox->Value());
    ClickOn(NewPlayer().SubmitButton);
    ClickOn(NewPlayer().SubmitButton);  // a second submit before the answer sends nothing

    // The registration logs the new player in through the launch.
    ASSERT_TRUE(WaitReal([] { return IOController::PlayerModel != nullptr; }));
    EXPECT_EQ(IOController::PlayerModel->PlayerName, "Ann");
    EXPECT_FALSE(Login().PlayerName->Owner().ActiveSelf());
    EXPECT_TRUE(Login().LoginClickAnimator->Enabled());
    EXPECT_FALSE(MenuControl::NewPlayerMenu->IsMenuOpen);
    ASSERT_TRUE(ArriveIn("Arena"));
    // Counted after the arena is reached, so a request from the second click would have had time
    // to show up here as a 2.
    EXPECT_EQ(Answered("InsertDidiredi"), 1u);
    // Registered trimmed, and the login screen's own box (clear) decides the saved login.
    EXPECT_EQ(LoginElsewhere("Ann", "first-pass"), 200);
    EXPECT_EQ(Pref("SaveLogin"), "false");
}

TEST_F(AccountFlowTest, GuestLogin) {
    StartService();
    StartAtLogin();
    EXPECT_EQ(Login().PlayerName->Value(), "guest") << "no saved login";
    ASSERT_TRUE(Online());
    ClickOn(Login().RocketButton);
    // No wait for an answer stands between the click and this check: the guest is validated on the
    // spot, unlike a named player.
    EXPECT_TRUE(SceneController::PlayerIsValidated);
    EXPECT_FALSE(Login().Password->Owner().ActiveSelf());
    EXPECT_EQ(Scenes::ActiveName(), "LoginScreen") << "the launch plays first";
    ASSERT_TRUE(ArriveIn("Arena"));
    EXPECT_EQ(IOController::PlayerModel->PlayerName, "guest");
    EXPECT_EQ(Pref("SaveLogin"), "false");
}

TEST_F(AccountFlowTest, SavedLoginLogsInOnTheNextStartButNotAfterAForcedReturn) {
    StartService();
    RegisterElsewhere("Ann", "ann-pass", "ann@example.org");
    StartAtLogin();
    ASSERT_TRUE(Online());
    ClickOn(Login().SaveCheckbox);
    LogIn("Ann", "ann-pass");
    ASSERT_TRUE(ArriveIn("Arena"));
    EXPECT_EQ(Pref("SaveLogin"), "true");

    // The next start: the saved login fills the screen and logs in after the intro movie.
    FreshRun();
    PlayIntroUntilOnline();
    EXPECT_EQ(Login().PlayerName->Value(), "Ann");
    EXPECT_EQ(Login().Password->Value(), "ann-pass");
    EXPECT_TRUE(Login().SaveCheckbox->Value());
    // A single frame after the movie's end has to be enough for the saved login to start.
    Step();
    EXPECT_TRUE(SceneController::PlayerIsLoading);
    ASSERT_TRUE(ArriveIn("Arena"));
    EXPECT_EQ(IOController::PlayerModel->PlayerName, "Ann");

    // The session ends elsewhere: back at the login screen, the saved login stays on but is
    // not used on this visit.
    ASSERT_EQ(LoginElsewhere("Ann", "ann-pass"), 200);
    // At most 16 rounds, each one frame of 1 s game time and then up to 0.5 s of real waiting. The
    // arena's timers need game time, while an answer from the service needs real time. If the
    // scene has not changed after the last round, the assertion below fails.
    for (int i = 0; i < 16 && Scenes::ActiveName() == "Arena"; ++i) {
        Step(1, 1.0f);
        WaitReal([] { return Scenes::ActiveName() != "Arena"; }, 0.5);
    }
    ASSERT_EQ(Scenes::ActiveName(), "LoginScreen");
    Step(3);
    EXPECT_TRUE(Login().WasForcedOffline);
    EXPECT_TRUE(Login().Warning->Owner().ActiveInHierarchy());
    EXPECT_EQ(Login().Warning->Key(), "LoginMenu/WarningSessionToken");
    EXPECT_EQ(Pref("SaveLogin"), "true");
    // The condition is never true, so this runs for the full half second and gives an unwanted
    // automatic login the time to show itself.
    RunUntilReal([] { return false; }, 0.5);
    EXPECT_FALSE(SceneController::PlayerIsLoading);
    EXPECT_EQ(Scenes::ActiveName(), "LoginScreen");
}

TEST_F(AccountFlowTest, NoAutomaticLoginWhileOfflineAtTheFirstFrame) {
    StartService();
    RegisterElsewhere("Ann", "ann-pass", "ann@example.org");
    // Written straight to the store, so a complete saved login exists without an earlier login in
    // this test.
    savedlogin::Save("Ann", "ann-pass");
    StartAtLogin();  // no movie: the first frame comes before the version check's answer
    ASSERT_TRUE(Online());
    // The screen is online by now. The extra 0.3 s shows that the saved login is not caught up on
    // later.
    RunUntilReal([] { return false; }, 0.3);
    EXPECT_FALSE(SceneController::PlayerIsLoading);
    EXPECT_EQ(Scenes::ActiveName(), "LoginScreen");
}

TEST_F(AccountFlowTest, TenWrongPasswordsMeetTheServicesLockOut) {
    StartService();
    RegisterElsewhere("Ann", "ann-pass", "ann@example.org");
    StartAtLogin();
    ASSERT_TRUE(Online());
    TypeInto(Login().PlayerName, "Ann");
    // Rounds 0 to 9 send the wrong password and round 10 the right one. The right one meets the
    // same refusal, which is how the service's lock-out shows on this screen.
    for (int i = 0; i < 11; ++i) {
        TypeInto(Login().Password, i < 10 ? "wrong" : "ann-pass");
        Tap(Key::Return);
        ASSERT_TRUE(WaitReal([] { return !SceneController::PlayerIsLoading; })) << i;
        EXPECT_EQ(Login().Warning->Key(), "DatabaseController/Incorrect username or password");
    }
    // Ten wrong passwords and the refused right one make 11: the screen counts refusals, whatever
    // their cause.
    EXPECT_EQ(Login()._FailedLoginAttempts, 11);
    EXPECT_TRUE(Login().RocketButton->Enabled()) << "the screen's own lock is far off";
    EXPECT_FALSE(SceneController::PlayerIsValidated);
}

TEST_F(AccountFlowTest, TheScreenLocksTheRocketAfterTheHundredAndFirstFailure) {
    StartTestServer();
    // A scripted 404 refuses each attempt alike, so the screen's own count is the one thing that
    // changes between them.
    server->Script("ValidatePlayer", {404, ""});
    StartAtLogin();
    ASSERT_TRUE(Online());
    TypeInto(Login().PlayerName, "Ann");
    TypeInto(Login().Password, "wrong");
    // Waits for the login to end before returning, because a click made while one is in flight
    // sends nothing and would spoil the count. The result is false if the wait runs out.
    auto attempt = [&] {
        ClickOn(Login().RocketButton);
        return WaitReal([] { return !SceneController::PlayerIsLoading; });
    };
    // The limit lies between 100 and 101: after a hundred failures the rocket still works, and the
    // next failure switches off both the button and its collider.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(attempt()) << i;
    EXPECT_TRUE(Login().RocketButton->Enabled());
    EXPECT_EQ(server->ReceivedCount("ValidatePlayer"), 100u);
    ASSERT_TRUE(attempt());
    EXPECT_FALSE(Login().RocketButton->Enabled());
    EXPECT_FALSE(Login().RocketButton->GetComponent<BoxCollider>()->Enabled());
    EXPECT_EQ(Login().Warning->Key(), "LoginMenu/WarningTooManyAttempts");
    ClickOn(Login().RocketButton);
    // Nor does Return in the password input get round the lock.
    TypeInto(Login().Password, "another");
    Tap(Key::Return);
    RunUntilReal([] { return false; }, 0.3);
    // 101 requests are the attempts made before the lock. Neither the click nor the Return after
    // it has added one.
    EXPECT_EQ(server->ReceivedCount("ValidatePlayer"), 101u);
    EXPECT_FALSE(SceneController::PlayerIsLoading);
}

TEST_F(AccountFlowTest, PasswordResetThenAPasswordOfOnesOwnAndTheArena) {
    StartService();
    RegisterElsewhere("Ann", "ann-pass", "ann@example.org");
    StartAtLogin();
    ASSERT_TRUE(Online());
    ClickOn(Login().ForgotPassword);
    ASSERT_TRUE(MenuControl::PasswordResetMenu->IsTop());
    // The form selects its input on opening, so a player can type at once.
    EXPECT_EQ(InputDispatcher::Selected(), Reset().EmailInput->OwnerPtr());
    EXPECT_EQ(Reset().PasswordResetLabel->Key(), "PasswordResetMenu/Email/EmailLabel");

    TypeInto(Reset().EmailInput, "not an address");
    ClickOn(Reset().ResetButton);
    // The address fails the form's own check, so the form stays open with the reason in its label.
    EXPECT_EQ(Reset().PasswordResetLabel->Key(), "PasswordResetMenu/Not a valid email address");
    EXPECT_TRUE(MenuControl::PasswordResetMenu->IsTop());

    TypeInto(Reset().EmailInput, " ann@example.org  ");
    Tap(Key::Return);
    // The form closes on sending and does not wait. The answer therefore has to appear in the
    // login screen's warning, which the next wait looks for.
    EXPECT_FALSE(MenuControl::PasswordResetMenu->IsMenuOpen);
    ASSERT_TRUE(WaitReal(
        [] { return Login().Warning->Key() == "DatabaseController/Password reset email"; }));
    EXPECT_TRUE(Login().Warning->Owner().ActiveInHierarchy());
    EXPECT_EQ(Answered("ResetDidirediPassword"), 1u);
    // The form opens again at rest.
    ClickOn(Login().ForgotPassword);
    EXPECT_EQ(Reset().PasswordResetLabel->Key(), "PasswordResetMenu/Email/EmailLabel");
    EXPECT_EQ(Reset().PasswordResetLabel->GetColor(), PasswordResetMenuController::LABEL_COLOUR);
    ClickOn(Reset().CancelButton);
    EXPECT_FALSE(MenuControl::PasswordResetMenu->IsMenuOpen);

    // The mailed password logs in and leads to choosing one's own.
    std::string temporary = TemporaryPasswordFromOutbox();
    // An empty text would mean that no mailed password was found. Stopping here keeps the login
    // below from failing for a less obvious reason.
    ASSERT_FALSE(temporary.empty());
    LogIn("Ann", temporary);
    ASSERT_TRUE(ArriveIn("PasswordSelect"));
    Step(2);
    EXPECT_EQ(InputDispatcher::Selected(), Select().PasswordInput->OwnerPtr());
    // The button's look is found through the continue object's children. Whether it is enabled
    // tells if the two entries agree.
    auto* look = Select().ContinueButton->Owner().GetComponentInChildren<engine::Button>(true);
    EXPECT_FALSE(look->Enabled()) << "grey while the entries disagree";
    // Typed without a click first: the input was selected when the scene came up, as checked
    // above.
    Input::TypeText("second-pass");
    Step();
    TypeInto(Select().VerificationInput, "second-pass");
    // The entries are compared as frames run, so the look needs this frame to catch up with the
    // typing.
    Step();
    EXPECT_TRUE(look->Enabled());
    ClickOn(Select().SaveCheckbox);
    ClickOn(Select().ContinueButton);
    ASSERT_TRUE(ArriveIn("Arena"));
    Step(5);
    EXPECT_EQ(Answered("UpdatePlayerPassword"), 1u);
    EXPECT_EQ(Answered("UpdatePreviousEvent"), 1u);

    // The new password is the player's now, and the saved login holds it, sealed.
    EXPECT_EQ(Pref("SaveLogin"), "true");
    EXPECT_EQ(Pref("PlayerName"), "Ann");
    // The protected read gives the password back in plain text, while the ordinary read on the
    // next line shows what is really stored. There, rfind with position 0 can match at the very
    // start alone, so a result of 0 means "begins with enc1:".
    EXPECT_EQ(Preferences::GetProtectedString("Password").value_or(""), "second-pass");
    EXPECT_EQ(Pref("Password").rfind("enc1:", 0), 0u) << "the password is not kept in the clear";
    // The mailed password stops working once the player has chosen another, so the two logins must
    // answer 404 and 200.
    EXPECT_EQ(LoginElsewhere("Ann", temporary), 404);
    EXPECT_EQ(LoginElsewhere("Ann", "second-pass"), 200);
}

TEST_F(AccountFlowTest, ALanguageChangeSwitchesEveryLabelAndSurvivesARestart) {
    StartService();
    StartAtLogin();
    // Texts for every key a label of the scene shows, in both languages.
    std::vector<Label*> keyed;
    for (auto* l : SceneObject::FindComponents<Label>(true))
        if (!l->Key().empty()) keyed.push_back(l);
    // Without a minimum, a scene with no keyed labels would pass the loops below without checking
    // anything.
    ASSERT_GE(keyed.size(), 20u);
    for (auto* l : keyed) {
        Localization::SetText("English", l->Key(), "en " + l->Key());
        Localization::SetText("German", l->Key(), "de " + l->Key());
    }
    // These texts do not follow the "de " pattern. They must not belong to a label in the list, as
    // the loop after the click expects "de " plus the key from each of those.
    Localization::SetText("German", "LanguageSelectionMenu/German", "Deutsch");
    Localization::SetText("German", "LoginMenu/Version", "Fassung");
    Localization::SetText("French", "LanguageSelectionMenu/French", "Francais");

    auto* german = SceneObject::Find("GermanButton")->GetComponent<UIEventTrigger>();
    ClickOn(german);
    EXPECT_EQ(Localization::Language(), "German");
    EXPECT_EQ(Pref("Language"), "German");
    for (auto* l : keyed) EXPECT_EQ(l->Text(), "de " + l->Key()) << l->Owner().Name();
    EXPECT_EQ(MenuControl::LanguageSelectionMenuController->CurrentLanguageLabel->Text(),
              "Deutsch");
    // The version label is put together from the translated word and the version number, so it has
    // to be rebuilt on a language change and not just looked up again.
    EXPECT_EQ(Login().VersionLabel->Text(), "Fassung 0.9.42");
    EXPECT_GT(german->Owner().LocalScale().x, 1.0f);

    // The next start comes up in German.
    FreshRun();
    // Sets the language back by hand. German can then come from nowhere but the stored preference
    // when the login screen starts.
    Localization::SetLanguage("English");
    StartAtLogin();
    EXPECT_EQ(Localization::Language(), "German");
    // Labels whose key has no text are passed over, so the number really compared is counted and
    // needs its own minimum.
    std::size_t checked = 0;
    for (auto* l : SceneObject::FindComponents<Label>(true))
        if (!l->Key().empty() && Localization::Has(l->Key())) {
            EXPECT_EQ(l->Text(), "de " + l->Key()) << l->Owner().Name();
            ++checked;
        }
    EXPECT_GE(checked, 20u);
    EXPECT_EQ(MenuControl::LanguageSelectionMenuController->CurrentLanguageLabel->Text(),
              "Deutsch");
}

}  // namespace
