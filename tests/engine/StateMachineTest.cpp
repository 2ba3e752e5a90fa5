/*
 * Runs small state graphs, most of them written as text inside the tests, and checks the state
 * reached, the label text, the variables and the log. A test parses a graph into a machine, loads
 * a scene around it and then steps frames; the graph begins with the first step, so expectations
 * come after it. Graphs act on scene objects by name, which ties their texts to the names "Out"
 * and "Answer" the scene creates. Faults come in two kinds: a refused graph fails while it is
 * parsed, before it has a state, and an arithmetic error stops a graph that is already running.
 */
#include <fstream>
#include <random>
#include <set>

#include "Harness.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/fsm/ArrayList.h"
#include "engine/fsm/Globals.h"
#include "engine/fsm/StateMachine.h"
#include "engine/input/Input.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/TextInput.h"

using namespace engine;
using namespace engine::fsm;

namespace {

// Gives each test empty globals and a known random sequence on top of the engine fixture.
class StateMachineTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Globals are static and outlive a scene, so a name declared by one test's graph would
        // still be known to the next one. They are cleared on both sides of a test for that
        // reason.
        Globals::Reset();
        // A fixed seed repeats the same draws on every run, so the random tests cannot pass one
        // time and fail the next.
        Random::Seed(7);
    }
    void TearDown() override {
        Globals::Reset();
        EngineTest::TearDown();
    }

    // A scene with the machine on "Game", a label "Out" and a text input "Answer" below it.
    StateMachine* Run(const std::string& text) {
        StateMachine* machine = nullptr;
        LoadScene([&] {
            auto* game = SceneObject::Create("Game");
            machine = game->AddComponent<StateMachine>();
            // The second argument is the name that graph errors carry, as in "test.graph:3"; the
            // graph itself comes from the text, not from a file.
            machine->SetGraph(Graph::Parse(text, "test.graph"));
            SceneObject::Create("Out", game)->AddComponent<Label>();
            SceneObject::Create("Answer", game)->AddComponent<TextInput>();
        });
        // Each call loads another scene, so a test that calls this twice takes the new pointer and
        // drops the old one.
        return machine;
    }
    // Looks the label up afresh at each call, so it reads the scene loaded last.
    std::string Out() { return SceneObject::Find("Out")->GetComponent<Label>()->Text(); }
};

// One row of the table: a graph, how many frames it runs, and the state and label text expected
// afterwards.
struct GraphCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    const char* graph;
    int frames;
    const char* state;
    const char* out;
};

// Joins the scene fixture to the table, so that every row runs with its own scene, seed and empty
// globals.
class GraphTable : public StateMachineTest, public ::testing::WithParamInterface<GraphCase> {};

TEST_P(GraphTable, RunsToTheExpectedStateAndText) {
    const auto& c = GetParam();
    auto* machine = Run(c.graph);
    // One frame is enough for a graph that never waits, since entering a state, finishing it and
    // entering the next all fit in it. Only the rows with a Wait, and the self loop, need more.
    Step(c.frames);
    EXPECT_EQ(machine->CurrentState(), c.state);
    EXPECT_EQ(Out(), c.out);
}

// In "finished" the variable is declared below the state that reads it, so declarations may follow
// their use. In "arith" 6 * 7 stays the whole number 42, while 42 / 4 becomes the decimal 10.5. In
// "round" 3.14159 * 1000 is 3141.59, which rounds to 3142, and two digits leave 3.14. "loop" waits
// a frame in each pass and needs three passes to bring n to 3, well inside its 10 frames. For the
// one-second wait, 30 frames fall short and 70 are past it.
INSTANTIATE_TEST_SUITE_P(
    Graphs, GraphTable,
    ::testing::Values(
        // Entry steps in order, then the whole state's finish moves on in the same frame.
        GraphCase{"finished", R"(state A
  do SetText object=Out text="one"
  do SetText object=Out text="two"
  finished -> B
state B
  do SetText object=Out text="{x}!"
var string x = "b")",
                  1, "B", "b!"},
        // One action's finish moves on even while another is unfinished.
        GraphCase{"actionFinish", R"(state A
  do Wait seconds=100
  do SetText object=Out text="a" -> B
state B)",
                  1, "B", "a"},
        // The per-frame step: a wait ends after its game time, not before.
        GraphCase{"waitNotYet", R"(state A
  do Wait seconds=1
  finished -> B
state B
  do SetText object=Out text="done")",
                  30, "A", ""},
        GraphCase{"waitDone", R"(state A
  do Wait seconds=1
  finished -> B
state B
  do SetText object=Out text="done")",
                  70, "B", "done"},
        // Events sent by actions choose the transition.
        GraphCase{"compareEqual", R"(var any a = 7
state A
  do Compare a=$a b="7" equal=SAME notEqual=OTHER
  on SAME -> Yes
  on OTHER -> No
state Yes
  do SetText object=Out text="yes"
state No
  do SetText object=Out text="no")",
                  1, "Yes", "yes"},
        GraphCase{"compareText", R"(state A
  do Compare a="abc" b="abd" equal=SAME notEqual=OTHER
  on SAME -> Yes
  on OTHER -> No
state Yes
state No
  do SetText object=Out text="no")",
                  1, "No", "no"},
        // Variables: arithmetic keeps whole numbers whole; formats read them.
        GraphCase{"arith", R"(var any a = 6
var any b = 0
state A
  do Arith out=$b a=$a op=* b=7
  do Arith out=$a a=$b op=/ b=4
  do SetText object=Out text="{b} {a}")",
                  1, "A", "42 10.5"},
        GraphCase{"round", R"(var any t = 3.14159
var any ms = 0
state A
  do Arith out=$ms a=$t op=* b=1000
  do Round out=$ms value=$ms
  do Round out=$t value=$t digits=2
  do SetText object=Out text="{t} {ms}")",
                  1, "A", "3.14 3142"},
        // A count loop: the state re-entered each frame until the compare says stop.
        GraphCase{"loop", R"(var any n = 0
state Count
  do Arith out=$n a=$n op=+ b=1
  do Wait seconds=0.001
  finished -> Check
state Check
  do Compare a=$n b=3 equal=DONE notEqual=AGAIN
  on DONE -> End
  on AGAIN -> Count
state End
  do SetText object=Out text="{n}")",
                  10, "End", "3"},
        // A graph that loops on itself without waiting is held to a bound each frame.
        GraphCase{"selfLoop", R"(state A
  finished -> A)",
                  3, "A", ""},
        GraphCase{"start", R"(start B
state A
  do SetText object=Out text="a"
state B
  do SetText object=Out text="b")",
                  1, "B", "b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateMachineTest, EventsFromOutsideAndKeysMoveTheMachine) {
    auto* machine = Run(R"(state Wait
  do WaitKey key=Return event=GO
  on SKIP -> Skipped
  on GO -> Went
state Went
  do SetText object=Out text="went"
state Skipped
  do SetText object=Out text="skipped")");
    // Without a key the wait stays unfinished and holds the state, however many frames pass.
    Step(2);
    EXPECT_EQ(machine->CurrentState(), "Wait");
    // An event that the current state has no transition for changes nothing.
    machine->SendEvent("UNKNOWN");
    EXPECT_EQ(machine->CurrentState(), "Wait");
    // The tap is only queued here; the action sees it in the next frame and sends GO itself.
    Input::TapKey(Key::Return);
    Step();
    EXPECT_EQ(machine->CurrentState(), "Went");

    machine = Run(R"(state Wait
  on SKIP -> Skipped
state Skipped
  do SetText object=Out text="skipped")");
    // The machine has to be in Wait before the event arrives, and its first frame takes it there.
    Step();
    // Calls the method by its name. No frame is stepped before the label is read, so the
    // transition and the new state's entry steps must run inside the call.
    ASSERT_TRUE(CallOperation(*machine, "SendEvent", std::string("SKIP")));
    EXPECT_EQ(Out(), "skipped");
}

TEST_F(StateMachineTest, TypedAnswerIsReadAndGlobalsAreWritten) {
    // In a graph "$" names one of its own variables and "@" a global. Compare can write its answer
    // to a bool variable instead of sending an event.
    auto* machine = Run(R"(global string Seen = ""
global bool Right = false
var string typed = ""
state Ask
  do SelectInput object=Answer
  do WaitKey key=Return
  finished -> Check
state Check
  do ReadInput object=Answer out=$typed
  do SetVar out=@Seen value=$typed
  do Compare a=$typed b=12 result=@Right
  do SetText object=Answer text="")");
    // The first frame runs SelectInput; text typed before it would find no input selected.
    Step();
    Input::TypeText(" 12");
    Step();
    Input::TapKey(Key::Return);
    Step();
    EXPECT_EQ(machine->CurrentState(), "Check");
    // The text is stored as typed, with its leading space, yet the comparison with 12 still holds.
    EXPECT_EQ(Globals::GetString("Seen"), " 12");
    EXPECT_EQ(Globals::GetBool("Right"), true);
    // The last step emptied the field, so SetText works on a text input as well as on a label.
    EXPECT_EQ(SceneObject::Find("Answer")->GetComponent<TextInput>()->Value(), "");
}

TEST_F(StateMachineTest, RandomIntegersStayInTheirRangeAndHideShowObjects) {
    // Roll goes back to itself after a very short wait, which gives one new draw in each frame.
    auto* machine = Run(R"(var any r = 0
state Roll
  do RandomInt out=$r min=1 max=3
  do Hide object=Out
  do Wait seconds=0.001
  finished -> Roll)");
    std::set<long long> seen;
    for (int i = 0; i < 200; ++i) {
        Step();
        // Read after the step, so the variable's initial 0, which is outside the range, never
        // enters the set.
        seen.insert(ToInteger(*machine->GetVariable("r")));
    }
    // Comparing whole sets catches both a value outside 1 to 3 and an end of the range that is
    // never drawn.
    EXPECT_EQ(seen, (std::set<long long>{1, 2, 3}));
    // Hide made the object inactive, so the lookup passes true to get it all the same.
    EXPECT_FALSE(SceneObject::Find("Out", true)->ActiveSelf());
}

TEST_F(StateMachineTest, RandomIntegersReachTheFullRangeOfWholeNumbers) {
    // The bounds of w are given the wrong way round, largest first, and are still accepted. They
    // span all 2^64 values, a count that does not fit in 64 bits itself.
    auto* machine = Run(R"(var any r = 0
var any w = 0
state Roll
  do RandomInt out=$r min=0 max=2147483647
  do RandomInt out=$w min=9223372036854775807 max=-9223372036854775808
  do Wait seconds=0.001
  finished -> Roll)");
    long long highest = 0;
    bool negative = false, positive = false;
    for (int i = 0; i < 50; ++i) {
        Step();
        long long r = ToInteger(*machine->GetVariable("r"));
        // Stops at the first negative draw, which a range from 0 to 2147483647 must never give.
        ASSERT_GE(r, 0);
        highest = std::max(highest, r);
        long long w = ToInteger(*machine->GetVariable("w"));
        negative = negative || w < 0;
        positive = positive || w > 0;
    }
    // 2^30 is half of the upper bound, so about every second draw should pass it. A generator
    // limited to fewer bits, such as 0 to 32767, would never get there.
    EXPECT_GT(highest, 1LL << 30);
    // Both signs must turn up within the 50 draws, which shows that w is not confined to one half
    // of its range.
    EXPECT_TRUE(negative && positive);
}

// One failing calculation. The operands and the operator are pasted into the graph as text, so
// they go through the parser too.
struct ArithErrorCase {
    const char* name;
    const char* a;
    const char* op;
    const char* b;
    // Looked for as part of the log line after "Arith: ", so a row may give just the beginning,
    // such as "overflow".
    const char* message;
};

class ArithErrors : public StateMachineTest,
                    public ::testing::WithParamInterface<ArithErrorCase> {};

// An arithmetic step with no defined result is a graph error at its line: logged, the graph
// stops before its next step, and the rest of the game goes on.
TEST_P(ArithErrors, StopTheGraphWithItsFileAndLine) {
    const auto& c = GetParam();
    StateMachine* machine = nullptr;
    StateMachine* other = nullptr;
    // Builds its own scene instead of using Run, because it needs a second machine that keeps
    // working beside the failing one.
    LoadScene([&] {
        auto* game = SceneObject::Create("Game");
        SceneObject::Create("Out", game)->AddComponent<Label>();
        machine = game->AddComponent<StateMachine>();
        machine->SetGraph(Graph::Parse(std::string("var any r = 0\nstate A\n  do Arith out=$r a=") +
                                           c.a + " op=" + c.op + " b=" + c.b +
                                           "\n  do SetText object=Out text=\"after\"\n"
                                           "  finished -> B\nstate B\n",
                                       "test.graph"));
        other = SceneObject::Create("Other")->AddComponent<StateMachine>();
        other->SetGraph(
            Graph::Parse("var any n = 0\nstate Count\n  do Arith out=$n a=$n op=+ b=1\n"
                         "  do Wait seconds=0.001\n  finished -> Count\n",
                         "other.graph"));
    });
    Step(5);
    // A stopped graph is in no state, and reports that as an empty name.
    EXPECT_EQ(machine->CurrentState(), "");
    EXPECT_EQ(Out(), "");
    // The failing step must not write its output, so r keeps its initial value.
    EXPECT_EQ(ToInteger(*machine->GetVariable("r")), 0);
    EXPECT_TRUE(logs.HasSubstring(std::string("graph error: test.graph:3: Arith: ") + c.message))
        << logs.Dump();
    // The other graph counts once per frame; 4 after 5 frames leaves one frame to spare.
    EXPECT_GE(ToInteger(*other->GetVariable("n")), 4);
}

// 4294967296 is 2^32, so its square is 2^64 and does not fit. The lowest whole number times -1 is
// 2^63, one above the highest. 1e300 squared is 1e600, beyond what a double can hold. The
// remainder of the lowest number by -1 would be 0 on paper, but in C++ it is undefined because the
// matching quotient overflows, so it must be caught before it is calculated.
INSTANTIATE_TEST_SUITE_P(
    Graphs, ArithErrors,
    ::testing::Values(
        ArithErrorCase{"remainderOfMinByMinusOne", "-9223372036854775808", "%", "-1",
                       "overflow in -9223372036854775808 % -1"},
        ArithErrorCase{"sumPastMax", "9223372036854775807", "+", "1", "overflow"},
        ArithErrorCase{"differencePastMin", "-9223372036854775808", "-", "1", "overflow"},
        ArithErrorCase{"productPastMax", "4294967296", "*", "4294967296", "overflow"},
        ArithErrorCase{"negatedMin", "-9223372036854775808", "*", "-1", "overflow"},
        ArithErrorCase{"decimalProduct", "1e300", "*", "1e300", "overflow"},
        ArithErrorCase{"remainderByZero", "7", "%", "0", "division by zero in 7 % 0"},
        ArithErrorCase{"quotientByZero", "7", "/", "0", "division by zero"},
        ArithErrorCase{"decimalRemainderByZero", "7.5", "%", "0.0", "division by zero"},
        ArithErrorCase{"unknownOperation", "7", "^", "2", "unknown operation \"^\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateMachineTest, ArithmeticAtTheEdgesOfWholeNumbersKeepsItsResult) {
    // The counterpart of the error table: results at the very limit that must not be reported. The
    // lowest number / -1 gives 2^63, which no signed 64-bit integer holds, but a quotient may be a
    // decimal, and a double holds 2^63 exactly. 3037000499 is the largest whole number whose
    // square still fits.
    auto* machine = Run(R"(var any a = 0
var any b = 0
var any c = 0
var any d = 0
state A
  do Arith out=$a a=-9223372036854775808 op=/ b=-1
  do Arith out=$b a=-9223372036854775807 op=- b=1
  do Arith out=$c a=-9223372036854775808 op=% b=2
  do Arith out=$d a=3037000499 op=* b=3037000499
  do SetText object=Out text="{a} {b} {c} {d}")");
    Step();
    EXPECT_EQ(Out(), "9223372036854775808 -9223372036854775808 0 9223372030926249001");
    // Still being in A shows that no step failed, as an error would leave the state empty.
    EXPECT_EQ(machine->CurrentState(), "A");
}

TEST_F(StateMachineTest, GraphFilesLoadFromTheContentFolderAndRefusedOnesAreLogged) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "graphs");
    {
        // The stream is a temporary, so the file is written out and closed at the end of the
        // statement, before anything loads it.
        std::ofstream(dir.Path() / "graphs/good.graph")
            << "var any r = 0\nstate A\n  do RandomInt out=$r min=0 max=1000000\n"
               "  do SetText object=Out text=\"hi\"\n";
        std::ofstream(dir.Path() / "graphs/bad.graph") << "state A\n\n  do Jump\n";
    }
    // Set before the scene is built, because the machines name their files relative to this
    // folder.
    Paths::SetContentDir(dir.Path());
    StateMachine *good = nullptr, *bad = nullptr;
    LoadScene([&] {
        auto* game = SceneObject::Create("Game");
        good = game->AddComponent<StateMachine>();
        good->GraphFile = "graphs/good.graph";
        SceneObject::Create("Out", game)->AddComponent<Label>();
        bad = SceneObject::Create("Other")->AddComponent<StateMachine>();
        bad->GraphFile = "graphs/bad.graph";
    });
    // The graph begins once: its one draw is the seeded generator's first.
    Random::Seed(7);
    const long long first = Random::Between(0, 1000000);
    // Drawing the expected value moved the generator on, so it is seeded again to give the graph
    // the same first number.
    Random::Seed(7);
    Step();
    // The folder is a static setting and the directory is a temporary one, so it is cleared before
    // the test ends.
    Paths::SetContentDir({});
    EXPECT_EQ(Out(), "hi");
    // If the graph began twice, r would hold the second draw instead.
    EXPECT_EQ(ToInteger(*good->GetVariable("r")), first);
    // A refused file leaves its own machine without a state, while the good one in the same scene
    // runs.
    EXPECT_EQ(bad->CurrentState(), "");
    EXPECT_TRUE(logs.HasSubstring("graphs/bad.graph:3: unknown action \"Jump\"")) << logs.Dump();
}

TEST_F(StateMachineTest, ArrayListsAreFoundOnTheirObjectByReference) {
    LoadScene([] {
        auto* o = SceneObject::Create("Board");
        // A second list on the same object, added first, so that a search by type alone would
        // return the wrong one.
        o->AddComponent<ArrayList>("Names");
        o->AddComponent<ArrayList>("Scores")->Items.push_back(std::string("Ann"));
    });
    auto* board = SceneObject::Find("Board");
    // Ends the test on null, because the next line dereferences the result.
    ASSERT_NE(ArrayList::Find(*board, "Scores"), nullptr);
    EXPECT_EQ(ToText(ArrayList::Find(*board, "Scores")->Items.at(0)), "Ann");
    EXPECT_EQ(ArrayList::Find(*board, "Missing"), nullptr);
}

struct RefusedCase {
    const char* graph;
    // Compared as a whole, so the path, the line number and the wording all have to match.
    const char* message;
};

// Derives from the plain parameter fixture, since parsing needs neither an engine nor a scene.
class RefusedGraphs : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedGraphs, NameTheFileTheLineAndTheName) {
    // This fixture does not clear the globals itself. A "Flag" left by another test would make the
    // row that expects an unknown global parse without error.
    Globals::Reset();
    try {
        Graph::Parse(GetParam().graph, "content/graphs/x.graph");
        FAIL() << "accepted";
    } catch (const GraphError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    Globals::Reset();
}

// Line numbers are those of the text, comment lines included. An unknown target is reported where
// it is used, for "start", "on", "finished" and "->" alike. In "out=b" the missing "$" makes b
// plain text rather than a variable, and the error says so even though a variable b exists.
INSTANTIATE_TEST_SUITE_P(
    Graphs, RefusedGraphs,
    ::testing::Values(
        RefusedCase{"state A\n  do Teleport to=B\n",
                    "content/graphs/x.graph:2: unknown action \"Teleport\""},
        RefusedCase{"state A\n  finished -> Nowhere\n",
                    "content/graphs/x.graph:2: unknown state \"Nowhere\""},
        RefusedCase{"state A\n  on GO -> Nowhere\n",
                    "content/graphs/x.graph:2: unknown state \"Nowhere\""},
        RefusedCase{"start Nowhere\nstate A\n",
                    "content/graphs/x.graph:1: unknown state \"Nowhere\""},
        RefusedCase{"state A\n  do Wait seconds=1 -> Nowhere\n",
                    "content/graphs/x.graph:2: unknown state \"Nowhere\""},
        RefusedCase{"state A\n  do SetVar out=$missing value=1\n",
                    "content/graphs/x.graph:2: unknown variable \"missing\""},
        RefusedCase{"state A\n  do Compare a=$gone b=1\n",
                    "content/graphs/x.graph:2: unknown variable \"gone\""},
        RefusedCase{"# comment\nstate A\n  do SetText object=Out text=\"{who} won\"\n",
                    "content/graphs/x.graph:3: unknown variable \"who\""},
        RefusedCase{"state A\n  do SetVar out=@Flag value=true\n",
                    "content/graphs/x.graph:2: unknown global \"Flag\""},
        RefusedCase{"state A\n  do Wait secs=1\n",
                    "content/graphs/x.graph:2: unknown parameter \"secs\" of action \"Wait\""},
        RefusedCase{"state A\n  do Wait\n",
                    "content/graphs/x.graph:2: missing parameter \"seconds\" of action \"Wait\""},
        RefusedCase{"var bool b\nstate A\n  do ReadInput object=X out=b\n",
                    "content/graphs/x.graph:3: parameter \"out\" of action \"ReadInput\" needs a "
                    "variable ($name or @name)"},
        RefusedCase{"var string s\nstate A\n  do Compare a=1 b=1 result=$s\n",
                    "content/graphs/x.graph:3: variable \"s\" is string; parameter \"result\" of "
                    "action \"Compare\" needs bool"},
        RefusedCase{"state A\n  do WaitKey key=Enterr\n",
                    "content/graphs/x.graph:2: unknown key \"Enterr\""},
        RefusedCase{"state A\nstate A\n", "content/graphs/x.graph:2: duplicate state \"A\""},
        RefusedCase{"state A\n  do SetText object=Out text=\"open\n",
                    "content/graphs/x.graph:2: unterminated text"},
        RefusedCase{"var float f\nstate A\n",
                    "content/graphs/x.graph:1: unknown kind \"float\" (string, bool or any)"},
        RefusedCase{"state A\n  jump B\n", "content/graphs/x.graph:2: unknown line \"jump\""},
        RefusedCase{"var any a\n", "content/graphs/x.graph:1: the graph has no state"}));

}  // namespace
