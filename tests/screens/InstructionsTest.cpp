// The instruction screen before a mini-game and the periodic session check during the ball game.
#include "engine/core/Time.h"
#include "engine/widgets/Label.h"
#include "screens/GetZorbitPlayerValidation.h"
#include "screens/InstructionMenuController.h"
#include "screens/InstructionMenuLayout.h"
#include "ui/UiFixture.h"
#include "webservice/PipelineFixture.h"

using namespace engine;

namespace {

// Stands for the component that starts a mini-game.
class GameStart : public Component {};

class InstructionsTest : public UiTest {
protected:
    InstructionMenuController* menu = nullptr;
    GameStart* start = nullptr;
    SceneObject* hud = nullptr;

    // withBlock selects how the game is held back: by the input block, or, when there is none, by
    // keeping ObjectsToEnable switched off. The layout makes a block itself, so it is destroyed
    // and its reference cleared while the scene is still being built, before the Step that
    // follows.
    void Build(bool withBlock, int waitTime = 10) {
        LoadScene([&] {
            start = SceneObject::Create("Game")->AddComponent<GameStart>();
            hud = SceneObject::Create("Hud");
            menu = InstructionMenuLayout(nullptr, "Zorbit");
            menu->StartGameComponent = start;
            menu->WaitTime = waitTime;
            menu->ObjectsToEnable.push_back(hud);
            if (!withBlock) {
                DestroyNow(menu->MouseInputBlock.Get());
                menu->MouseInputBlock.Reset();
            }
        });
        Step();
    }
    // The keyboard instructions are off here and in Gone alike; only the tablet instructions, the
    // skip button and the award label change.
    bool Showing() const {
        return menu->TabletInstructions->ActiveSelf() && menu->SkipButton->ActiveSelf() &&
               menu->ScoreAwarded->Enabled() && !menu->KeyboardInstructions->ActiveSelf();
    }
    bool Gone() const {
        return !menu->TabletInstructions->ActiveSelf() && !menu->SkipButton->ActiveSelf() &&
               !menu->ScoreAwarded->Enabled() && !menu->KeyboardInstructions->ActiveSelf();
    }
};

TEST_F(InstructionsTest, TheGameStartsWhenTheWaitIsOver) {
    for (bool withBlock : {true, false}) {
        SCOPED_TRACE(withBlock ? "with an input block" : "without an input block");
        Build(withBlock);
        EXPECT_TRUE(Showing());
        EXPECT_FALSE(start->Enabled());
        if (withBlock) {
            EXPECT_TRUE(menu->MouseInputBlock->ActiveSelf());
            EXPECT_TRUE(hud->ActiveSelf()) << "the game's objects are left alone";
        } else {
            EXPECT_FALSE(hud->ActiveSelf());
        }
        // Building has already used some game time, so only the rest up to 9.9 seconds is stepped.
        // The next 0.2 seconds lead to 10.1, just past the wait of 10.
        Step(1, 9.9f - float(Time::GameTime()));
        EXPECT_FALSE(start->Enabled());
        EXPECT_TRUE(Showing());
        Step(1, 0.2f);
        EXPECT_TRUE(start->Enabled());
        EXPECT_TRUE(Gone());
        EXPECT_TRUE(hud->ActiveSelf());
        if (withBlock) {
            EXPECT_FALSE(menu->MouseInputBlock->ActiveSelf());
        }
        // Gives the second variant a fresh engine state. SetUp also runs after the last round, so
        // that the framework's own TearDown finds a fixture that is set up.
        TearDown();
        SetUp();
    }
}

TEST_F(InstructionsTest, SkippingStartsAtOnceAndTheEndOfTheWaitChangesNothing) {
    Build(false);
    Click(menu->SkipButton->GetComponent<UIEventTrigger>());
    EXPECT_TRUE(start->Enabled());
    EXPECT_TRUE(Gone());
    EXPECT_TRUE(hud->ActiveSelf());
    Step(1, 11.0f);
    EXPECT_TRUE(start->Enabled());
    EXPECT_TRUE(Gone());
    EXPECT_TRUE(hud->ActiveSelf());
}

// Skipping does not cancel the wait: when it ends, the game component is enabled once more, even
// if something disabled it in between.
TEST_F(InstructionsTest, TheEndOfTheWaitStartsAGameThatWasStoppedAfterASkip) {
    Build(true);
    menu->SkipInstructions();
    start->SetEnabled(false);  // the game paused itself meanwhile
    Step(1, 11.0f);
    EXPECT_TRUE(start->Enabled());
}

// Counts the UpdatePlayer requests that reach a scripted server, which answers every request with
// status 200 by default.
class ValidationTest : public pipeline_test::PipelineTest {
protected:
    Ref<GetZorbitPlayerValidation> check;

    void SetUp() override {
        PipelineTest::SetUp();
        server->ScriptDefault({200, ""});
    }
    // The object stays inactive while the component is added, so the player and the interval are
    // in place before it is first enabled and sends its first check. A timer of 0 stands for a
    // scene that sets no interval.
    void Start(const std::string& player, float timer = 0.0f) {
        IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>(player);
        auto* o = SceneObject::Create("Zorbit");
        o->SetActive(false);
        check = o->AddComponent<GetZorbitPlayerValidation>();
        check->_playerValidationTimer = timer;
        o->SetActive(true);
    }
    // Steps `seconds` of game time in whole seconds, then waits for the requests to arrive.
    void Play(int seconds, std::size_t expected) {
        for (int i = 0; i < seconds; ++i) Step(1, 1.0f);
        // Waiting on the network holds game time still, so no check falls due meanwhile.
        EXPECT_TRUE(RunUntilReal([&] { return server->ReceivedCount("UpdatePlayer") >= expected; },
                                 20, 0.0f));
        // Waits a little longer in real time so that a surplus request would arrive and be
        // counted. The expected number is the total since the test began, not since the last call.
        RunUntilReal([] { return false; }, 0.2, 0.0f);
        EXPECT_EQ(server->ReceivedCount("UpdatePlayer"), expected);
    }
};

TEST_F(ValidationTest, ChecksAtOnceThenEveryFifteenSecondsWhenTheSceneGivesNoInterval) {
    Start("Pilot");
    EXPECT_EQ(check->_playerValidationTimer, 15.0f);
    Play(0, 1);
    // After 14 seconds there is still only the first check; one more second makes 15 and brings
    // the second.
    Play(14, 1);
    Play(1, 2);
    Play(15, 3);
}

TEST_F(ValidationTest, TheSceneInterval) {
    Start("Pilot", 4.0f);
    Play(0, 1);
    Play(4, 2);
    Play(4, 3);
}

TEST_F(ValidationTest, PausingAndResumingKeepsOneRepetition) {
    Start("Pilot");
    Play(0, 1);
    for (int i = 0; i < 10; ++i) {
        check->SetEnabled(false);
        check->SetEnabled(true);
    }
    // Each enabling checks at once; after that one check per interval, not eleven.
    Play(0, 11);
    Play(15, 12);
    Play(15, 13);
    // Thirty seconds are two whole intervals, so a repetition that survived the disabling would
    // show as extra requests.
    check->SetEnabled(false);
    Play(30, 13);
}

TEST_F(ValidationTest, TheGuestSendsNothing) {
    Start("GUEST");
    // Long enough for the checks that another player would send at 0, 15 and 30 seconds.
    Play(31, 0);
}

}  // namespace
