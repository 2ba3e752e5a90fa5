// The account operations against the real reference service: login, registration, the reset
// flow, the guest and a session taken over by a second login.
#include "LiveServiceFixture.h"

using namespace account_test;
using Enumerations::Event;

namespace {

// One call must lead to one answered request, here from a service that decides for itself whether
// to accept the client's version.
TEST_F(LiveServiceTest, VersionCheckPutsTheGameOnline) {
    web->InsertIpAndSetOnlineStatusToTrue(label);
    ASSERT_TRUE(RunUntilReal([] { return IOController::Online; }, 20));
    EXPECT_EQ(Answered(), std::vector<std::string>{"InsertIpPlatformVersionCheck 200"});
}

TEST_F(LiveServiceTest, RegistrationThenLoginChainValidates) {
    RegisterThroughTheClient("neo@example.org", "Neo", "matrix");
    EXPECT_EQ(login->animations, 1);
    EXPECT_EQ(IOController::PlayerModel->RegisteredTo, "neo@example.org");

    // A fresh start of the login scene, then the three-request login.
    LoadScene([this] { Build(); }, "LoginScreen");
    // Removed so that the player checked below must come from the login and not from the
    // registration before it.
    IOController::PlayerModel.reset();
    // Drops the registration's entry, so the list compared below begins with the login.
    ForgetAnswered();
    SceneController::PlayerIsLoading = true;
    web->ValidatePlayer("Neo", "matrix", label);
    ASSERT_TRUE(RunUntilReal([] { return SceneController::PlayerIsValidated; }, 20));
    EXPECT_EQ(Answered(),
              (std::vector<std::string>{"ValidatePlayer 200", "GetPlayer 200", "GetMiniGame 200"}));
    const auto& player = *IOController::PlayerModel;
    EXPECT_EQ(player.PlayerName, "Neo");
    // The service makes up the token, so the test can ask for no more than that there is one.
    EXPECT_FALSE(player.SessionToken.empty());
    EXPECT_EQ(player.PreviousEvents,
              (std::vector<Event>{Event::PlayerNameSelect, Event::PasswordSelect}));
    // The record that comes back carries no password of any kind.
    EXPECT_NE(player.Password, "matrix");
}

TEST_F(LiveServiceTest, RegistrationRefusals) {
    RegisterThroughTheClient("neo@example.org", "Neo", "matrix");
    struct Row {
        std::string email, name, key;
    };
    // Each row collides in one field alone: a taken name with a new address gives 409, and a new
    // name with a taken address gives 406.
    const Row rows[] = {{"other@example.org", "Neo", "DatabaseController/Player already exists"},
                        {"neo@example.org", "Trinity", "DatabaseController/Email already exists"}};
    for (const Row& row : rows) {
        LoadScene([this] { Build(); }, "LoginScreen");
        NewPlayerMenuController::Validating = true;
        web->InsertPlayer(row.email, row.name, "pw", label);
        ASSERT_TRUE(RunUntilReal([] { return !NewPlayerMenuController::Validating; }, 20))
            << row.name;
        EXPECT_EQ(label->Key(), row.key);
        EXPECT_EQ(label->GetColor(), engine::Color::Red());
    }
    // The registration that set up the account is also in the list, so just the last two entries
    // are compared. With three registrations answered, stepping back two from the end stays inside
    // the list.
    auto answered = Answered();
    EXPECT_EQ(std::vector<std::string>(answered.end() - 2, answered.end()),
              (std::vector<std::string>{"InsertDidiredi 409", "InsertDidiredi 406"}));
}

// The service's refusal must reach the client as the answer that counts as a failed login, with
// the same text the scripted 404 gives.
TEST_F(LiveServiceTest, WrongPasswordCountsAFailedAttempt) {
    RegisterThroughTheClient("neo@example.org", "Neo", "matrix");
    LoadScene([this] { Build(); }, "LoginScreen");
    SceneController::PlayerIsLoading = true;
    web->ValidatePlayer("Neo", "wrong", label);
    ASSERT_TRUE(RunUntilReal([] { return !SceneController::PlayerIsLoading; }, 20));
    EXPECT_EQ(label->Key(), "DatabaseController/Incorrect username or password");
    EXPECT_EQ(login->_FailedLoginAttempts, 1);
}

// Takes the temporary password through the real flow: requested by the client, read from the
// service's outbox and used for a login that is answered with 201 in place of 200.
TEST_F(LiveServiceTest, ResetFlowEndsInALoginThatAsksForANewPassword) {
    RegisterThroughTheClient("neo@example.org", "Neo", "matrix");
    LoadScene([this] { Build(); }, "LoginScreen");
    web->ResetPlayerPassword("neo@example.org", label);
    ASSERT_TRUE(RunUntilReal(
        [&] { return label->Key() == "DatabaseController/Password reset email"; }, 20));
    // The outbox is read once the label shows that the service has answered. The same text also
    // appears for an unknown address, so it is the password found here that proves the address was
    // recognised.
    std::string temporary = TemporaryPasswordFromOutbox();
    ASSERT_FALSE(temporary.empty());

    ForgetAnswered();
    web->ValidatePlayer("Neo", temporary, label);
    ASSERT_TRUE(RunUntilReal([] { return SceneController::PlayerIsValidated; }, 20));
    EXPECT_EQ(Answered(),
              (std::vector<std::string>{"ValidatePlayer 201", "GetPlayer 200", "GetMiniGame 200"}));
    // The service's record has chosen a password; the client sends the player to choose again.
    EXPECT_EQ(IOController::PlayerModel->PreviousEvents,
              std::vector<Event>{Event::PlayerNameSelect});

    // An unknown address gets the same message.
    label->SetKey("");
    // The key was blanked first because the text expected is the one already shown; the wait would
    // otherwise end before the answer.
    web->ResetPlayerPassword("nobody@example.org", label);
    ASSERT_TRUE(RunUntilReal(
        [&] { return label->Key() == "DatabaseController/Password reset email"; }, 20));
}

TEST_F(LiveServiceTest, GuestLoginSendsOnlyTheGuestRecord) {
    // Written with one capital here and all in capitals in the scripted test; both are taken as
    // the guest. The password may be empty.
    web->ValidatePlayer("Guest", "", label);
    EXPECT_TRUE(SceneController::PlayerIsValidated);
    // Upkeep the guest may not send goes nowhere.
    web->CheckZorbitPlayer();
    web->UpdatePreviousEvent();
    ASSERT_TRUE(RunUntilReal([&] { return !Answered().empty(); }, 20));
    // The condition is never true, so this simply runs frames for 0.3 seconds and its result is
    // ignored. A stray upkeep request gets that long to show up in the list.
    RunUntilReal([] { return false; }, 0.3);
    EXPECT_EQ(Answered(), std::vector<std::string>{"InsertGuestLogin 200"});
}

TEST_F(LiveServiceTest, SecondLoginElsewhereEndsThisSession) {
    RegisterThroughTheClient("neo@example.org", "Neo", "matrix");
    LoadScene([this] { Build(); }, "LoginScreen");
    web->ValidatePlayer("Neo", "matrix", label);
    ASSERT_TRUE(RunUntilReal([] { return SceneController::PlayerIsValidated; }, 20));

    // The current player and its token must survive the change of scene, since the upkeep call
    // sends them.
    LoadScene([this] { Build(); }, "SolarSystem");
    web->CheckZorbitPlayer();  // the session is still ours
    // The registration and login are already in the list, so back() has an entry to read from the
    // first poll on.
    ASSERT_TRUE(RunUntilReal([&] { return Answered().back() == "UpdatePlayer 200"; }, 20));
    EXPECT_FALSE(SceneController::ForcedOffline);

    // The second login makes the service stop accepting this client's token: the call that was
    // answered with 200 above now gets 403.
    ASSERT_EQ(LoginElsewhere("Neo", "matrix"), 200);
    web->CheckZorbitPlayer();
    ASSERT_TRUE(RunUntilReal([] { return engine::Scenes::ActiveName() == "LoginScreen"; }, 20));
    EXPECT_EQ(Answered().back(), "UpdatePlayer 403");
    EXPECT_TRUE(SceneController::ForcedOffline);
    EXPECT_FALSE(SceneController::PlayerIsValidated);
}

}  // namespace
