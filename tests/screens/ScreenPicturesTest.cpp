// The game's scenes as a player sees them: each screen and dialog drawn offscreen and compared
// with its reference picture (VANTOR_UPDATE_REFERENCES=1, or `make update-references`, rewrites
// them), against the reference service in this process; and every text of every screen in both
// languages.
#include <set>

#include "AccountScreensFixture.h"
#include "Pictures.h"
#include "content/GameScenes.h"
#include "engine/core/Random.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/Images.h"
#include "engine/render/Renderer.h"
#include "engine/widgets/Grid.h"
#include "screens/AudioSettingsMenuController.h"
#include "screens/HangarMenuController.h"
#include "screens/HighScoreMenuController.h"
#include "screens/InstructionMenuController.h"
#include "screens/NavigationMenuController.h"
#include "service/Storage.h"

using namespace engine;
using testing_support::MatchesReference;

namespace {

// Every test here follows one path: start the service, reach a scene, drive it with clicks, then
// pass the frame from Settled() to MatchesReference. The fixture owns the renderer, which draws
// for the current engine from the end of SetUp until TearDown. The scene helpers expect
// StartService() to have been called by the test.
class ScreenPicturesTest : public AccountScreensTest {
protected:
    void SetUp() override {
        AccountScreensTest::SetUp();
        content::RegisterGameScenes();
        // Half the interface's size keeps the references small; the layout scales as one.
        renderer = Renderer::CreateOffscreen(640, 360);
        // CreateOffscreen can give null. The ASSERT then ends SetUp before the renderer is used,
        // and GoogleTest skips the test's body but still runs TearDown.
        ASSERT_TRUE(renderer);
        content::ApplyControlStyle(*renderer);
        renderer->AttachTo(Engine::Current());
    }
    void TearDown() override {
        // The pointer is null when SetUp stopped early. Otherwise the renderer is detached first,
        // then destroyed, and only then does the base class take its own parts down, the reverse
        // of the order in SetUp.
        if (renderer) renderer->Detach();
        renderer.reset();
        AccountScreensTest::TearDown();
    }

    // Lets fades, slides and requests settle, then takes the frame. The version is blanked,
    // so that a new release does not change the pictures.
    Image Settled(float seconds = 0.5f) {
        // Time is counted in steps, 60 to the second: the default 0.5 gives 30 steps. The fraction
        // is cut off, so 0.99 gives 59.
        Step(int(seconds * 60));
        // The login controller and its label are both tested for null because pictures are also
        // taken in other scenes. The text is replaced after the settling steps, so whatever was
        // written to the label during them is overwritten.
        if (auto& login = MenuControl::LoginMenuController; login && login->VersionLabel)
            login->VersionLabel->SetText("Version");
        // The caret blinks on real time: it starts a blink now, so the picture shows it.
        if (auto* o = InputDispatcher::Selected())
            if (auto* input = o->GetComponent<TextInput>()) input->SetCaret(input->Caret(), true);
        // One more step runs between the changes to the label and caret and the reading of the
        // frame, so that the picture includes them.
        Step(1);
        return renderer->ReadFrame();
    }
    // Needs a running service, since it requires the game to be online. An ASSERT returns from the
    // function it stands in, which is why this helper and InArena must return void.
    void AtLogin() {
        StartAtLogin();
        ASSERT_TRUE(Online());
        Step(150);  // the scene's fade-in
    }
    // Creates the account and then logs in with it through the login screen. The password is
    // derived from the name, "pass-Tim" for "Tim", and must be the same in both calls. Arrival in
    // the arena is required before the 150 steps, 2.5 seconds, that let the scene settle.
    void InArena(const std::string& name) {
        RegisterElsewhere(name, "pass-" + name, name + "@example.org");
        AtLogin();
        LogIn(name, "pass-" + name);
        ASSERT_TRUE(ArriveIn("Arena"));
        Step(150);
    }

    // Null before SetUp and again after TearDown.
    std::unique_ptr<Renderer> renderer;
};

TEST_F(ScreenPicturesTest, LoginScreenAndItsMenus) {
    StartService();
    AtLogin();
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/login"));

    // Each dialog in this test is closed before the next one is opened, so that the next click
    // reaches the login screen and each picture holds a single dialog.
    ClickOn(Login().NewPlayer);
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/new-player"));
    ClickOn(NewPlayer().CancelButton);

    ClickOn(Login().ForgotPassword);
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/password-reset"));
    ClickOn(Reset().CancelButton);

    ClickOn(Login().AudioSettingsButton);
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/audio-settings"));
    ClickOn(MenuControl::AudioSettingsMenuController->CloseButton);

    ClickOn(Login().QuitButton);
    EXPECT_TRUE(MenuControl::YesNoMenu->IsTop());
    auto* yes = MenuControl::YesNoMenuController->YesButton->GetComponent<engine::Button>();
    EXPECT_EQ(yes->NormalSprite, "ButtonFocus") << "Return presses Yes: it shows the focus ring";
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/yes-no"));
    ClickOn(MenuControl::YesNoMenuController->NoButton);

    // No click opens this one: the alert is raised straight from code, with a fixed text that the
    // picture depends on.
    AlertMenuController::ShowAlert("The service will be down for maintenance tonight.");
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/alert"));
    ClickOn(MenuControl::AlertMenuController->MenuButton);

    // The language selection: the Spanish flag turns every text of the screen.
    auto* spanish = SceneObject::Find("SpanishButton");
    ASSERT_TRUE(spanish);
    Click(CenterOfObject(*spanish));
    // The switch is checked at three levels: the language setting, one caption read from its
    // label, and the picture of the whole screen. The first two tell a failed switch from a mere
    // change in drawing.
    EXPECT_EQ(Localization::Language(), "Spanish");
    EXPECT_EQ(Login().NewPlayer->Owner().GetComponentInChildren<Label>()->Text(), "Nuevo jugador");
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/language-spanish"));
}

// The Math Timed Test: a question after a wrong answer, with the clock; then the result card.
TEST_F(ScreenPicturesTest, MathTimedTestQuestionAndResult) {
    StartService();
    InArena("Tim");
    // The picture contains the question, so the random numbers must be the same on every run. The
    // seed is set after the login and just before the scene loads; anything that draws a random
    // number between here and the question can change the picture.
    Random::Seed(2026);
    Scenes::Load("RnDTimedTest");
    Step(2);
    auto* machine = SceneObject::Find("Game")->GetComponent<fsm::StateMachine>();
    SceneObject::Find("InstructionMenu")
        ->GetComponent<InstructionMenuController>()
        ->SkipInstructions();
    // Typing has to wait for the "Ask" state. Skipping the instructions only sets the machine on
    // its way there, so the test steps until it arrives.
    ASSERT_TRUE(RunUntil([&] { return machine->CurrentState() == "Ask"; }, 2));
    // Reads the machine's variable afresh on every call, so it gives the answer to the question
    // being asked at that moment.
    auto answer = [&] { return fsm::ToText(machine->GetVariable("answer").value()); };
    // The text gets a step of its own before Return is tapped, so the two arrive in order. The two
    // steps afterwards give the machine time to judge the answer.
    auto type = [&](const std::string& text) {
        Input::TypeText(text);
        Step();
        Input::TapKey(Key::Return);
        Step(2);
    };
    // Adding a digit to a whole number always makes a different one: 12 becomes 121, and 0 becomes
    // 01, which is 1. The answer is therefore wrong whatever the question.
    type(answer() + "1");
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/math-question"));
    // Ten right answers lead to "Finish" even after the wrong one, so the wrong one does not use
    // up a question. answer() is called inside the loop because the expected value changes with
    // each question.
    for (int q = 1; q <= 10; ++q) type(answer());
    ASSERT_EQ(machine->CurrentState(), "Finish");
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/math-result"));
}

TEST_F(ScreenPicturesTest, PasswordSelect) {
    StartService();
    RegisterElsewhere("Ann", "ann-pass", "ann@example.org");
    // The scene is loaded directly rather than reached through the login screen.
    Scenes::Load("PasswordSelect");
    Step(150);
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/password-select"));
}

TEST_F(ScreenPicturesTest, ArenaWithNavigationAndRealHighScores) {
    StartService();
    // Players with credits and reputation in the service's own store, ranked by it.
    const struct {
        const char* name;
        int credits, reputation;
    } players[] = {{"Vega", 9200, 310}, {"Orion", 7400, 560}, {"Lyra", 5100, 120}};
    // The figures put the players in a different order in each list: by credits Vega, Orion, Lyra;
    // by reputation Orion, Vega, Lyra. A list filled from the wrong column would show the wrong
    // first name.
    for (auto& p : players) {
        RegisterElsewhere(p.name, "pass-" + std::string(p.name),
                          std::string(p.name) + "@example.org");
        auto row = live->Web().Store().FindPlayerByName(p.name);
        ASSERT_TRUE(row);
        row->Credits = p.credits;
        row->Reputation = p.reputation;
        // The new figures are set on the row and then handed back to the store here. This happens
        // before Ann logs in, so the scores are in place when the game asks for them.
        live->Web().Store().UpdateProgress(*row);
    }
    InArena("Ann");
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/arena"));

    ClickOn(MenuControl::NavigationMenuController->AudioSettingsButton);
    EXPECT_TRUE(MenuControl::AudioSettingsMenu->IsTop());
    ClickOn(MenuControl::AudioSettingsMenuController->CloseButton);

    // Answering No keeps the player in the arena, which the high score and door checks below rely
    // on.
    ClickOn(MenuControl::NavigationMenuController->ChangeAccountButton);
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/navigation-change-account"));
    ClickOn(MenuControl::YesNoMenuController->NoButton);

    auto* scores = SceneObject::Find("HighScoresButton");
    ASSERT_TRUE(scores);
    Click(CenterOfObject(*scores));
    // Both lists come in their own answers; the picture needs the second one too.
    auto& names = MenuControl::HighScoreMenuController->HighScore1Names;
    auto& second = MenuControl::HighScoreMenuController->HighScore2Names;
    // The answers come from the service in real time, so this polls instead of counting steps.
    // rfind with position 0 tests how the text begins, and the newline in the pattern makes the
    // whole first line equal the name. Each label is tested for null before its text is read.
    ASSERT_TRUE(WaitReal([&] {
        return names && names->Text().rfind("Vega\n", 0) == 0 && second &&
               second->Text().rfind("Orion\n", 0) == 0;
    })) << (names ? names->Text() : "no label")
        << (second ? second->Text() : "no second label");
    // Vega's 9200 credits are shown shortened as "9.2K". With the newline that is five characters,
    // so this compares exactly the first line.
    EXPECT_EQ(MenuControl::HighScoreMenuController->HighScore1Scores->Text().substr(0, 5),
              "9.2K\n");
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/high-scores"));
    ClickOn(MenuControl::HighScoreMenuController->CloseButton);

    // The door to the timed mini-game.
    auto* door = SceneObject::Find("RnDTimedTestDoor");
    ASSERT_TRUE(door);
    Click(CenterOfObject(*door));
    EXPECT_TRUE(ArriveIn("RnDTimedTest"));
}

// The hangar with three objects of different groups, the robots filtered and one chosen.
TEST_F(ScreenPicturesTest, HangarWithAFilterAndTheDetailsOfAnObject) {
    StartService();
    InArena("Hal");
    auto* button = SceneObject::Find("HangarButton");
    ASSERT_TRUE(button);
    Click(CenterOfObject(*button));
    Step(30);
    auto& h = HangarMenuController::_Instance;
    ASSERT_TRUE(h);
    // Finds a grid's slot by its child's name, "Slot0" for index 0. The child must exist, as the
    // result is used without a check.
    auto slot = [](const Ref<Grid>& grid, int i) {
        return Ref<UIEventTrigger>(
            grid->Owner().FindChild("Slot" + std::to_string(i))->GetComponent<UIEventTrigger>());
    };
    // Each pass sets a filter and clicks the first icon the catalogue then offers, which puts one
    // object of that group in the hangar. The last filter, 3, stays on for the picture, so the
    // order of the numbers matters.
    for (int filter : {1, 2, 3}) {
        ClickOn(h->FilterButtons[filter]);
        ClickOn(slot(h->CatalogueGrid, 0));
    }
    ClickOn(h->HangarGrid->Owner().FindChild("Slot0")->GetComponent<UIEventTrigger>());
    // Stops before the picture if the click did not bring up the expected object's details.
    ASSERT_EQ(h->DetailsName->Text(), "Airlander");
    // The pointer rests outside the grid, so that no icon shows its hover look.
    MoveTo({640, 700});
    EXPECT_TRUE(MatchesReference(Settled(), "screens/reference/hangar"));
}

// Every key a screen's labels carry, and the keys the controllers set later, have a text in
// English and in Spanish, so switching the language changes what the player reads.
TEST_F(ScreenPicturesTest, EveryTextOfEveryScreenInBothLanguages) {
    // Keys set from code may not be on any label when the scenes are scanned below, so they are
    // listed by hand; a new one belongs here too. A key that is also found in a scene does no
    // harm, since the set keeps it once.
    std::set<std::string> keys = {"LoginMenu/WarningSessionToken",
                                  "LoginMenu/WarningConnecting",
                                  "LoginMenu/WarningTooManyAttempts",
                                  "LoginMenu/WarningVersion",
                                  "LoginMenu/Version",
                                  "Version",
                                  "NewPlayerMenu/Validating new player",
                                  "NewPlayerMenu/Email is not valid",
                                  "NewPlayerMenu/Name is not valid",
                                  "NewPlayerMenu/Password is too short",
                                  "PasswordResetMenu/Not a valid email address",
                                  "PasswordResetMenu/Email/EmailLabel",
                                  "AlertMenu/ButtonClose",
                                  "AlertMenu/ForceUpdate",
                                  "AlertMenu/ButtonUpdate",
                                  "YesNoMenu/YesButtonLabel",
                                  "YesNoMenu/NoButtonLabel",
                                  "YesNoMenu/Quit Game?",
                                  "YesNoMenu/Return to Login",
                                  "LanguageSelectionMenu/English",
                                  "LanguageSelectionMenu/Spanish",
                                  "DatabaseController/Meridane Server Error",
                                  "DatabaseController/No Connection",
                                  "DatabaseController/Incorrect username or password",
                                  "DatabaseController/Password reset email",
                                  "DatabaseController/Could not find email address",
                                  "DatabaseController/There is no Internet",
                                  "DatabaseController/Email already exists",
                                  "DatabaseController/Player already exists",
                                  "Credits",
                                  "Reputation",
                                  "Space Debris",
                                  "Math Timed Test",
                                  "Asteroid Racer 2D",
                                  "Asteroid Racer 3D",
                                  "R&D",
                                  "Launch Difficulty",
                                  "{0} sec\n",
                                  "Arena/RnDTimedTest",
                                  "HangarMenu/Count",
                                  "HangarMenu/NoneSelected",
                                  "HangarMenu/Type",
                                  "HangarMenu/Cost",
                                  "HangarMenu/Mass",
                                  "HangarMenu/Size",
                                  "HangarMenu/Coordinates",
                                  "HangarMenu/QuickActions",
                                  SpaceObject::CountryInfoFormatKey,
                                  SpaceObject::InOrbitInfoFormatKey};
    // Builds eight keys, two quick actions for each of four groups, such as BASE_KEY followed by
    // "FacilityQuickAction1".
    for (const char* group : {"Facility", "RocketShip", "Robot", "Thing"})
        for (const char* n : {"QuickAction1", "QuickAction2"})
            keys.insert(std::string(SpaceObject::BASE_KEY) + group + n);
    for (const char* scene : {"LoginScreen", "PasswordSelect", "Arena", "RnDTimedTest"}) {
        // This flag is static and outlives a scene, so it is cleared before each load to start
        // every scene from the same state.
        IOController::JustLoggedIn = false;
        Scenes::Load(scene);
        Step(2);
        for (auto* label : SceneObject::FindComponents<Label>(true))
            if (!label->Key().empty()) keys.insert(label->Key());
    }
    // The keys written above come to at most 57, so passing 60 takes at least four more from the
    // scenes. A scan that found no labels would fail here instead of passing unnoticed.
    EXPECT_GT(keys.size(), 60u);
    for (const char* language : {"English", "Spanish"}) {
        Localization::SetLanguage(language);
        // EXPECT rather than ASSERT, so one run lists every missing key in both languages.
        for (const auto& key : keys) EXPECT_TRUE(Localization::Has(key)) << language << ": " << key;
    }
}

// Every button of every scene has a resting, a hover and a pressed look, and the pointer
// brings them on.
TEST_F(ScreenPicturesTest, EveryButtonHasItsHoverAndPressedLooks) {
    for (const char* scene : {"LoginScreen", "PasswordSelect", "Arena"}) {
        IOController::JustLoggedIn = false;
        Scenes::Load(scene);
        Step(2);
        int buttons = 0;
        for (auto* b : SceneObject::FindComponents<engine::Button>(true)) {
            // A button with no resting sprite has no looks to compare, so it is neither checked
            // nor counted.
            if (b->NormalSprite.empty()) continue;
            ++buttons;
            for (const auto& look : {b->NormalSprite, b->HoverSprite, b->PressedSprite})
                EXPECT_TRUE(Images::Find(look)) << scene << ": " << b->Name() << " " << look;
        }
        // Guards against a scene that loads without its buttons, where the loop above would check
        // nothing and still pass.
        EXPECT_GT(buttons, 1) << scene;
    }
    // The loop above only shows that the images exist. From here a real button is driven with the
    // mouse to show that its sprite changes.
    Scenes::Load("LoginScreen");
    Step(150);
    auto* sprite = Login().NewPlayer->GetComponent<Sprite>();
    Input::MoveMouse(CenterOfObject(Login().NewPlayer->Owner()));
    Step(2);
    EXPECT_EQ(sprite->SpriteName(), "ButtonHover");
    // The button is held down, not clicked, so that the pressed look can be read before the
    // release.
    Input::PressMouse();
    Step();
    EXPECT_EQ(sprite->SpriteName(), "ButtonPressed");
    Input::ReleaseMouse();
    Input::MoveMouse({5, 700});
    // The pointer is now away from the button, and 20 steps, a third of a second, pass before the
    // resting look is expected back.
    Step(20);
    EXPECT_EQ(sprite->SpriteName(), "Button");
}

}  // namespace
