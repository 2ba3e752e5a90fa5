// The alert and yes/no dialogs in a scene: what their buttons and keys do, the forced-update
// alert and the scene controller's questions.
#include <fstream>

#include "DialogFixture.h"
#include "Files.h"
#include "engine/store/Preferences.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Localization.h"

using namespace engine;

namespace {

class YesNoTest : public DialogTest {};

TEST_F(YesNoTest, StartsClosedAndQuitsOnYesWithoutTheClickSound) {
    // The texts go in before Build, for the language now in use, so the dialog finds them whenever
    // it looks them up.
    Localization::SetText(Localization::Language(), "YesNoMenu/Quit Game?", "Leave the game?");
    Localization::SetText(Localization::Language(), "YesNoMenu/YesButtonLabel", "Yes!");
    Build();
    EXPECT_FALSE(yesNo->IsMenuOpen);
    EXPECT_EQ(MenuControl::YesNoMenuController, yesNo);
    EXPECT_FALSE(yesNo->YesNoInputLabel->Owner().ActiveSelf());
    EXPECT_EQ(yesNo->YesNoLabel->FontSize(), 30);

    SceneController::OfMainCamera()->PromptQuit();
    EXPECT_TRUE(yesNo->IsTop());
    EXPECT_EQ(yesNo->YesNoLabel->Text(), "Leave the game?");
    EXPECT_EQ(Caption(yesNo->YesButton), "Yes!");
    Click(yesNo->YesButton.Get());
    EXPECT_TRUE(Engine().QuitRequested());
    EXPECT_EQ(Sounds(yesNo->YesButton), 0);
}

TEST_F(YesNoTest, NoPlaysItsSoundAndClosesWhateverTheQuestion) {
    Build();
    // Uses the account question, whose Yes would load the login scene; the scene's name below
    // shows that No did not.
    SceneController::OfMainCamera()->PromptChangeAccount();
    Click(yesNo->NoButton.Get());
    EXPECT_EQ(Sounds(yesNo->NoButton), 1);
    EXPECT_FALSE(yesNo->IsMenuOpen);
    EXPECT_FALSE(Engine().QuitRequested());
    EXPECT_EQ(Scenes::ActiveName(), "Arena");
}

TEST_F(YesNoTest, ReleasedConfirmKeysRunYesEvenWithThePointerOverNo) {
    for (Key key : {Key::Space, Key::Return, Key::KeypadEnter}) {
        SCOPED_TRACE(KeyName(key));
        Build();
        SceneController::OfMainCamera()->PromptQuit();
        // With the pointer resting on No, a key that acted on the hovered button would play No's
        // sound and would not quit.
        MoveTo(CenterOf(yesNo->NoButton.Get()));
        ASSERT_EQ(InputDispatcher::Hovered(), &yesNo->NoButton->Owner());
        Input::PressKey(key);
        Step(1, FRAME);
        EXPECT_FALSE(Engine().QuitRequested()) << "confirmed on the key going down";
        Input::ReleaseKey(key);
        Step(1, FRAME);
        EXPECT_TRUE(Engine().QuitRequested());
        EXPECT_EQ(Sounds(yesNo->NoButton), 0);
        // The quit request would stay set for the next key, so each round gets a fresh engine. The
        // loop ends on a SetUp, which leaves the fixture ready for the TearDown the test framework
        // runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(YesNoTest, KeysDoNothingWhileAnotherMenuIsOnTopOrTheDialogIsClosed) {
    Build();
    Release(Key::Space);  // closed
    SceneController::OfMainCamera()->PromptQuit();
    // The dialog stays open underneath; being open is not enough, it has to be the top menu to
    // take keys.
    control->OpenMenu(other);
    Release(Key::Space);
    Release(Key::Return);
    EXPECT_FALSE(Engine().QuitRequested());
    Release(Key::Escape);  // not a confirm key
    control->CloseMenu(other);
    Release(Key::Escape);
    EXPECT_FALSE(Engine().QuitRequested());
    // Shows that the dialog was still open and listening, so the checks above did not pass merely
    // because it had gone.
    Release(Key::Return);
    EXPECT_TRUE(Engine().QuitRequested());
}

TEST_F(YesNoTest, AccountChangeOnReturnGoesBackToTheLoginWithTheSavedLoginOff) {
    Build();
    // The preference and the flag start as true so that the change to false can be seen.
    Preferences::SetString("SaveLogin", "true");
    SceneController::PlayerIsValidated = true;
    SceneController::OfMainCamera()->PromptChangeAccount();
    Release(Key::Return);
    EXPECT_EQ(Preferences::GetString("SaveLogin"), "false");
    EXPECT_FALSE(SceneController::PlayerIsValidated);
    EXPECT_FALSE(IOController::JustLoggedIn);
    Step(2, FRAME);
    EXPECT_EQ(Scenes::ActiveName(), "LoginScreen");  // no fader here: at once
}

TEST_F(YesNoTest, CallersActionRunsFirstThenTheDialogCloses) {
    Probe* probe = nullptr;
    Build([&](SceneObject*) { probe = SceneObject::Create("Probe")->AddComponent<Probe>(); });
    // The font size and the input label are set wrong on purpose, so that InitYesNoMenuText has
    // something to put right: 12 must become 30 and the label must be hidden again.
    yesNo->YesNoLabel->SetFontSize(12);
    yesNo->YesNoInputLabel->Owner().SetActive(true);
    EventHandler action(Ref<Component>(probe), "Say");
    // The parameter travels with the handler and reaches the probe when Yes runs, which records it
    // as "Say(kept)".
    action.parameter = std::string("kept");
    yesNo->InitYesNoMenuText("YesNoMenu/Quit Game?", action);
    EXPECT_EQ(yesNo->YesNoLabel->Text(), "YesNoMenu/Quit Game?");  // shown as it is
    EXPECT_EQ(yesNo->YesNoLabel->FontSize(), 30);
    EXPECT_FALSE(yesNo->YesNoInputLabel->Owner().ActiveSelf());
    control->OpenMenu(MenuControl::YesNoMenu);
    Click(yesNo->YesButton.Get());
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Say(kept)"}));
    EXPECT_FALSE(yesNo->IsMenuOpen);

    // A plain InitYesNoMenu leaves Yes with nothing to do until the caller adds to it.
    yesNo->InitYesNoMenu("SolarSystem");
    control->OpenMenu(MenuControl::YesNoMenu);
    // Confirming now does nothing: the dialog stays open, so closing is not built into Yes itself,
    // and the call count stays at 1, so the earlier action was dropped.
    Release(Key::Space);
    EXPECT_TRUE(yesNo->IsMenuOpen);
    EXPECT_EQ(probe->calls.size(), 1u);
    EXPECT_EQ(yesNo->CurrentButton(), yesNo->YesButton.Get());
}

TEST_F(YesNoTest, TheGraphsMenuCameraLosesItsCollidersWhileTheDialogOrAudioMenuIsOnTop) {
    BoxCollider* graphCollider = nullptr;
    SuperMenu* audio = nullptr;
    Build([&](SceneObject* m) {
        auto* cam = SceneObject::Create("StateMachineMenuCamera");
        graphCollider = SceneObject::Create("Target", cam)->AddComponent<BoxCollider>();
        // Set while the scene is being built, so the dialog already has the camera in its first
        // frame.
        yesNo->StateMachineMenuCamera = cam;
        auto* a = SceneObject::Create("AudioSettingsMenu", m);
        audio = a->AddComponent<SuperMenu>();
    });
    // A plain SuperMenu is enough here; this makes sure the manager has taken it for the audio
    // menu before the test relies on that.
    ASSERT_EQ(MenuControl::AudioSettingsMenu, audio);
    EXPECT_TRUE(graphCollider->Enabled());
    control->OpenMenu(MenuControl::YesNoMenu);
    // The colliders are checked after a frame each time, since the dialog follows the menu on top
    // as frames pass.
    Step(1, FRAME);
    EXPECT_FALSE(graphCollider->Enabled());
    control->OpenMenu(audio);
    Step(1, FRAME);
    EXPECT_FALSE(graphCollider->Enabled());
    // The dialog and the audio menu are both still open below this one; only the menu on top
    // decides.
    control->OpenMenu(other);
    Step(1, FRAME);
    EXPECT_TRUE(graphCollider->Enabled());
}

TEST_F(YesNoTest, WithoutAGraphsCameraNoOtherColliderIsTouched) {
    BoxCollider* elsewhere = nullptr;
    Build([&](SceneObject*) {
        elsewhere = SceneObject::Create("Elsewhere")->AddComponent<BoxCollider>();
    });
    // Turned off beforehand, so that a dialog that switched colliders back on across the whole
    // scene would be caught, either while it is open or after it closes.
    elsewhere->SetEnabled(false);
    control->OpenMenu(MenuControl::YesNoMenu);
    Step(3, FRAME);
    control->CloseMenu(MenuControl::YesNoMenu);
    Step(3, FRAME);
    EXPECT_FALSE(elsewhere->Enabled());
}

TEST_F(YesNoTest, QuestionsInAScenewithoutTheDialogAreReported) {
    // Loaded without Build, so there is neither a menu manager nor a dialog, and the question can
    // only end in a log entry.
    LoadScene([] { SceneObject::Create("Main Camera")->AddComponent<SceneController>(); });
    SceneController::OfMainCamera()->PromptQuit();
    EXPECT_TRUE(logs.Has(LogLevel::Error, "No YesNoMenu in this scene!"));
}

class AlertTest : public DialogTest {};

TEST_F(AlertTest, ShowAlertActivatesTheDialogShowsTheTextAsItIsAndCloses) {
    Localization::SetText(Localization::Language(), "AlertMenu/ButtonClose", "Close it");
    Build();
    alert->Owner().SetActive(false);
    // The message is itself a key that has a text. If the alert translated its message, the label
    // would read "Close it"; only the button's caption is looked up.
    AlertMenuController::ShowAlert("AlertMenu/ButtonClose");
    EXPECT_TRUE(alert->Owner().ActiveSelf());
    EXPECT_EQ(alert->MenuLabel->Text(), "AlertMenu/ButtonClose");
    EXPECT_EQ(Caption(alert->MenuButton), "Close it");
    EXPECT_TRUE(alert->IsTop());
    Step(1, FRAME);  // its first frame binds the button
    Click(alert->MenuButton.Get());
    EXPECT_FALSE(alert->IsMenuOpen);
    EXPECT_EQ(Sounds(alert->MenuButton), 1);

    // A second argument replaces the looked-up caption and is shown as given.
    AlertMenuController::ShowAlert("Two", std::string("OK"));
    EXPECT_EQ(Caption(alert->MenuButton), "OK");
}

TEST_F(AlertTest, ASceneWithoutTheAlertReportsIt) {
    Build({}, "Arena", false);
    AlertMenuController::ShowAlert("Hello");
    EXPECT_TRUE(logs.Has(LogLevel::Error, "No AlertMenu in this scene!"));
}

TEST_F(AlertTest, ForcedUpdateCoversTheInterfaceAndItsButtonOpensTheStorePageOncePerClick) {
    auto out = DataDir() / "opened.txt";
    auto script = DataDir() / "opener.sh";
    testing_support::WriteBytes(script,
                                "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + out.string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    SettingsValues v = Settings::Defaults();
    v.UrlOpener = script.string();
    v.StorePageUrl = "https://store.example.org/vantor";
    // In place before the alert is shown, so the click uses this opener and page; the fixture's
    // TearDown restores the defaults.
    Settings::Set(v);
    Localization::SetText(Localization::Language(), "AlertMenu/ForceUpdate", "Please update");
    Localization::SetText(Localization::Language(), "AlertMenu/ButtonUpdate", "Update");

    Build();
    AlertMenuController::ForceClickAlert();
    AlertMenuController::ForceClickAlert();  // refused again: still one store page a click
    EXPECT_EQ(alert->MenuLabel->Text(), "Please update");
    EXPECT_EQ(Caption(alert->MenuButton), "Update");
    // The collider has to match the 1280 by 720 panel. The ray below is cast at (50, 50), far from
    // the button at (600, 500), and must still hit the alert.
    auto size = alert->GetComponent<BoxCollider>()->Size;
    EXPECT_EQ(size.x, 1280);
    EXPECT_EQ(size.y, 720);
    EXPECT_EQ(size.z, 1);
    // Nothing behind it can be clicked.
    EXPECT_EQ(InputDispatcher::RayCast({50, 50}), &alert->Owner());

    Click(alert->MenuButton.Get());
    EXPECT_FALSE(alert->IsMenuOpen);
    EXPECT_EQ(Sounds(alert->MenuButton), 1);
    // The opener is a separate process, so its output is awaited in real time, for up to 20
    // seconds. The whole file is compared, so a second line already written would keep this from
    // succeeding.
    ASSERT_TRUE(
        RunUntilReal([&] { return testing_support::ReadBytes(out) == v.StorePageUrl + "\n"; }, 20));
}

}  // namespace
