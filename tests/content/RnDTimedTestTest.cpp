// The mini-game played by input to its end against the reference service: instructions, ten
// typed answers (one wrong, one pasted), the point and the time sent, the time in the high-score
// list.
#include <sstream>

#include "content/RnDTimedTest.h"
#include "engine/fsm/StateMachine.h"
#include "engine/input/Input.h"
#include "engine/store/Preferences.h"
#include "engine/widgets/Clipboard.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "screens/InstructionMenuController.h"
#include "webservice/LiveServiceFixture.h"
#include "world/Enumerations.h"

using namespace engine;

namespace {

class RnDTimedTestTest : public account_test::LiveServiceTest {
protected:
    std::string Text(const std::string& object) {
        auto* o = SceneObject::Find(object, true);
        auto* label = o ? o->GetComponent<Label>() : nullptr;
        return label ? label->Text() : "";
    }
    // "7 + 5 =", "12 - 5 =", "7 × 5 =" answered.
    static long Solve(const std::string& question) {
        std::istringstream in(question);
        long a = 0, b = 0;
        std::string op;
        in >> a >> op >> b;
        return op == "+" ? a + b : op == "-" ? a - b : a * b;
    }
    // A press and release with the pointer over the object's sprite.
    void ClickOn(SceneObject* o) {
        auto* r = o->GetComponent<Sprite>();
        Input::MoveMouse({r->Bounds().x + 20, r->Bounds().y + 20});
        Step();
        Input::PressMouse();
        Step();
        Input::ReleaseMouse();
    }
    void Answer(const std::string& text, Key enter = Key::Return) {
        Input::TypeText(text);
        Step();
        Input::TapKey(enter);
        Step();
    }
};

TEST_F(RnDTimedTestTest, PlayedToTheEndItsTimeIsInTheHighScores) {
    LoadScene([this] { Build(); }, "LoginScreen");
    RegisterThroughTheClient("ada@example.org", "Ada", "pw");
    Random::Seed(11);
    LoadScene(content::BuildRnDTimedTest, Enumerations::Scenes::RNDTIMEDTEST);
    auto* machine = SceneObject::Find("Game")->GetComponent<fsm::StateMachine>();
    Step(30);
    // The instructions show and hold the graph back; the first session check has gone out.
    EXPECT_FALSE(machine->Enabled());
    EXPECT_TRUE(SceneObject::Find("TabletInstructions")->ActiveSelf());
    EXPECT_TRUE(RunUntilReal([&] {
        auto a = Answered();
        return std::count(a.begin(), a.end(), "UpdatePlayer 200") >= 1;
    }));

    // Skipped by a click on the skip button.
    Input::MoveMouse({1150, 650});
    Input::PressMouse();
    Step();
    Input::ReleaseMouse();
    Step();
    ASSERT_TRUE(machine->Enabled());
    ASSERT_TRUE(RunUntil([&] { return machine->CurrentState() == "Ask"; }, 2));
    EXPECT_FALSE(SceneObject::Find("TabletInstructions", true)->ActiveSelf());

    // The clock runs while the questions do, and the way out is offered.
    const std::string clock = Text("Clock");
    EXPECT_EQ(clock.rfind("Time: ", 0), 0u) << clock;
    Step(30);
    EXPECT_NE(Text("Clock"), clock);
    EXPECT_TRUE(SceneObject::Find("Leave")->ActiveSelf());

    ForgetAnswered();
    int frames = 30;  // the clock's look above
    for (int q = 1; q <= 10; ++q) {
        ASSERT_EQ(machine->CurrentState(), "Ask") << q;
        EXPECT_EQ(Text("Progress"), "Question " + std::to_string(q) + " of 10");
        long right = Solve(Text("Question"));
        if (q == 3) {
            Answer(std::to_string(right + 1));
            EXPECT_EQ(Text("Feedback"), "Not " + std::to_string(right + 1) + ": try again");
            EXPECT_EQ(Text("Progress"), "Question 3 of 10") << "the same question again";
            EXPECT_EQ(Solve(Text("Question")), right);
            frames += 2;
        }
        Step(20);  // thinking
        if (q == 5) {
            // Pasted rather than typed: through the scene's clipboard relay.
            EXPECT_TRUE(Clipboard::HasRelay());
            Clipboard::SetSource(
                [right] { return std::optional<std::string>(std::to_string(right)); });
            Input::PressKey(Key::LeftControl);
            Input::TapKey(Key::V);
            Step();
            Input::ReleaseKey(Key::LeftControl);
            Input::TapKey(Key::Return);
            Step();
        } else {
            // One sent with the keypad's Enter, as a player typing on the keypad does.
            Answer(std::to_string(right), q == 7 ? Key::KeypadEnter : Key::Return);
        }
        frames += 22;
    }
    EXPECT_EQ(machine->CurrentState(), "Finish");
    EXPECT_TRUE(SceneObject::Find("Result")->ActiveSelf());
    EXPECT_TRUE(SceneObject::Find("Back")->ActiveSelf());
    EXPECT_FALSE(SceneObject::Find("Board", true)->ActiveSelf());
    EXPECT_NE(Text("ResultTime").find("Ten right answers in "), std::string::npos)
        << Text("ResultTime");
    EXPECT_FALSE(SceneObject::Find("Leave", true)->ActiveSelf());
    // The first finish is the best time so far, and kept for the next.
    Step();
    EXPECT_EQ(Text("ResultBest"), "That is your best time yet!");
    EXPECT_TRUE(Preferences::GetFloat("RnDTimedTestBest.Ada"));

    ASSERT_TRUE(RunUntilReal([&] {
        auto a = Answered();
        return std::count(a.begin(), a.end(), "InsertHighscore 200") == 1 &&
               std::count(a.begin(), a.end(), "InsertZorbitPoint 200") == 1;
    }));

    auto* web = WebserviceController::Instance();
    ASSERT_NE(web, nullptr);
    auto* names = SceneObject::Create("Names")->AddComponent<Label>();
    auto* scores = SceneObject::Create("Scores")->AddComponent<Label>();
    web->GetHighScores("RnDTimedTest", names, scores, true);
    ASSERT_TRUE(RunUntilReal([&] { return !names->Text().empty(); }, 20));
    EXPECT_EQ(names->Text(), "Ada");
    // The game time of the frames between the first question and the last answer.
    EXPECT_NE(scores->Text().find(" sec"), std::string::npos) << scores->Text();
    double shown = std::stod(scores->Text());
    EXPECT_NEAR(shown, frames * DT, 0.1) << scores->Text();
}

// A slower run than the best shows the best; the way out mid-test leads back to the arena.
TEST_F(RnDTimedTestTest, TheResultShowsTheBestTimeAndTheTestCanBeLeft) {
    LoadScene([this] { Build(); }, "LoginScreen");
    RegisterThroughTheClient("bo@example.org", "Bo", "pw");
    Preferences::SetFloat("RnDTimedTestBest.Bo", 0.5f);
    LoadScene(content::BuildRnDTimedTest, Enumerations::Scenes::RNDTIMEDTEST);
    auto* machine = SceneObject::Find("Game")->GetComponent<fsm::StateMachine>();
    Step(2);
    SceneObject::Find("InstructionMenu")
        ->GetComponent<InstructionMenuController>()
        ->SkipInstructions();
    ASSERT_TRUE(RunUntil([&] { return machine->CurrentState() == "Ask"; }, 2));
    // A click beside the input takes its focus; Return then, with nothing typed, is no wrong
    // answer: the question stays, and the input has the focus again for the answer.
    auto* answer = SceneObject::Find("Answer");
    Input::MoveMouse({100, 400});
    Input::PressMouse();
    Step();
    Input::ReleaseMouse();
    Step();
    ASSERT_NE(InputDispatcher::Selected(), answer);
    Input::TapKey(Key::Return);
    Step(2);
    EXPECT_EQ(Text("Feedback"), "");
    EXPECT_EQ(Text("Progress"), "Question 1 of 10");
    EXPECT_EQ(machine->CurrentState(), "Ask");
    EXPECT_EQ(InputDispatcher::Selected(), answer);
    for (int q = 1; q <= 10; ++q) {
        Step(10);
        Answer(std::to_string(Solve(Text("Question"))));
    }
    ASSERT_EQ(machine->CurrentState(), "Finish");
    Step();
    EXPECT_EQ(Text("ResultBest"), "Your best time: 0.5 seconds");
    EXPECT_EQ(Preferences::GetFloat("RnDTimedTestBest.Bo"), 0.5f);

    LoadScene(content::BuildRnDTimedTest, Enumerations::Scenes::RNDTIMEDTEST);
    Scenes::Register("Arena", [] {});
    Step(2);
    SceneObject::Find("InstructionMenu")
        ->GetComponent<InstructionMenuController>()
        ->SkipInstructions();
    Step(30);
    // Escape leaves as the button does.
    Input::TapKey(Key::Escape);
    EXPECT_TRUE(RunUntil([] { return Scenes::ActiveName() == "Arena"; }, 5));

    LoadScene(content::BuildRnDTimedTest, Enumerations::Scenes::RNDTIMEDTEST);
    Step(2);
    SceneObject::Find("InstructionMenu")
        ->GetComponent<InstructionMenuController>()
        ->SkipInstructions();
    Step(30);
    auto* leave = SceneObject::Find("Leave");
    ASSERT_TRUE(leave && leave->ActiveInHierarchy());
    ClickOn(leave);
    EXPECT_TRUE(RunUntil([] { return Scenes::ActiveName() == "Arena"; }, 5));

    // Opened by mistake: the way out is there from the instructions on, above their block.
    LoadScene(content::BuildRnDTimedTest, Enumerations::Scenes::RNDTIMEDTEST);
    Step(30);
    ASSERT_TRUE(SceneObject::Find("TabletInstructions")->ActiveInHierarchy());
    leave = SceneObject::Find("Leave");
    ASSERT_TRUE(leave && leave->ActiveInHierarchy());
    ClickOn(leave);
    EXPECT_TRUE(RunUntil([] { return Scenes::ActiveName() == "Arena"; }, 5));
    EXPECT_FALSE(SceneObject::Find("Game", true)) << "left before the questions began";
}

}  // namespace
