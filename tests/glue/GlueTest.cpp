/*
 * Checks the pieces that join the engine to the game: functions that fill global variables when a
 * scene starts, the clipboard relay, drag and drop with validation, and the state machine actions
 * that talk to the web service. Globals, the loaded player and the clipboard hooks are shared by
 * the whole process, so the fixtures clear what they use around a test. Scene tests step game
 * frames; tests that wait for a server answer use RunUntilReal, then look at the requests the
 * server received.
 */
#include "engine/fsm/ArrayList.h"
#include "engine/fsm/Globals.h"
#include "engine/fsm/StateMachine.h"
#include "engine/input/Input.h"
#include "engine/widgets/Clipboard.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "glue/AttachableFunctions.h"
#include "glue/SetGlobalVariables.h"
#include "glue/ValidatedDragDrop.h"
#include "glue/VantorActions.h"
#include "glue/WebGLClipboardMono.h"
#include "webservice/PipelineFixture.h"
#include "webservice/models/PlayerModel.h"

using namespace engine;
using namespace engine::fsm;
using namespace Zorbit;

namespace {

// Clears the process-wide state both before and after a test, so neither an earlier test nor this
// one leaves a global or a player behind.
class GlueTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Globals::Reset();
        IOController::PlayerModel.reset();
        // Runs again for each test in the same process, so registering the actions a second time
        // has to work.
        RegisterActions();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Globals::Reset();
        IOController::PlayerModel.reset();
        // An empty function takes the hook out. The tests install lambdas here, and a scene's
        // relay hooks itself in, so the next test must not find them.
        Clipboard::SetSource({});
        Clipboard::SetRelay({});
        Clipboard::SetErrorRelay({});
    }
};

TEST_F(GlueTest, UsernameIsDidirediUntilAPlayerIsLoaded) {
    GetUsername name;
    // No player is set, so the fallback name comes back. The function looks at the player on each
    // Run, which is why the same object gives "guest" two lines on.
    EXPECT_EQ(name.Run(), "Didiredi");
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("guest");
    EXPECT_EQ(name.Run(), "guest");
    GetZorbitGame game;
    EXPECT_TRUE(game.Run());
}

// Gives a known Guid, so the test can compare the text that ends up in the global.
class FixedGuid : public AttachableGuidFunction {
public:
    Guid Run() override { return *Guid::TryParse("0f8fad5b-d9cb-469f-a165-70867728950e"); }
};

TEST_F(GlueTest, SettersWriteTheirGlobalsOnceWhenTheSceneStarts) {
    Globals::DeclareBool("IsZorbit");
    Globals::DeclareString("Name");
    // Globals have no Guid kind here: this is a string global whose name is the text of a Guid.
    // The setter below holds that Guid and must arrive at this same spelling, lower case with
    // hyphens.
    Globals::DeclareString("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    LoadScene([] {
        auto* o = SceneObject::Create("Glue");
        auto* b = o->AddComponent<SetGlobalBoolVariable>();
        b->GlobalVariable = "IsZorbit";
        b->GetFunction = o->AddComponent<GetZorbitGame>();
        auto* s = o->AddComponent<SetGlobalStringVariable>();
        s->GlobalVariable = "Name";
        s->GetFunction = o->AddComponent<GetUsername>();
        auto* g = o->AddComponent<SetGlobalGuidVariable>();
        g->GlobalVariable = *Guid::TryParse("7c9e6679-7425-40de-944b-e07fc1f90ae7");
        g->GetFunction = o->AddComponent<FixedGuid>();
        // A setter without a matching global logs a message and writes nothing; the string called
        // "Name" still gets its value from the setter above.
        auto* missing = o->AddComponent<SetGlobalBoolVariable>();
        missing->GlobalVariable = "Name";  // a string global: no bool of that name
        missing->GetFunction = o->AddComponent<GetZorbitGame>();
    });
    Step();
    EXPECT_EQ(Globals::GetBool("IsZorbit"), true);
    EXPECT_EQ(Globals::GetString("Name"), "Didiredi");
    EXPECT_EQ(Globals::GetString("7c9e6679-7425-40de-944b-e07fc1f90ae7"),
              "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_TRUE(logs.HasSubstring("No global bool variable named Name")) << logs.Dump();
    // A player arriving after the start would change what GetUsername returns, so an unchanged
    // global shows that the setter did not run again.
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("Ann");
    Step();
    EXPECT_EQ(Globals::GetString("Name"), "Didiredi") << "run once only";
}

TEST_F(GlueTest, ClipboardRelayPassesTextToItsListenersAndDropsWhatNobodyTakes) {
    WebGLClipboardMono* relay = nullptr;
    TextInput* input = nullptr;
    LoadScene([&] {
        relay = SceneObject::Create("Clipboard")->AddComponent<WebGLClipboardMono>();
        input = SceneObject::Create("Field")->AddComponent<TextInput>();
    });
    std::vector<std::string> seen, errors;
    // Two listeners, so one paste must reach both the selected input and the list. The returned
    // values are kept because the listeners are removed by them further down.
    auto pasting = relay->AddClipboardReceived(WebGLClipboardMono::PasteIntoSelectedInput);
    auto id = relay->AddClipboardReceived([&](const std::string& t) { seen.push_back(t); });
    relay->AddClipboardErrorReceived([&](const std::string& t) { errors.push_back(t); });
    InputDispatcher::SetSelected(input->OwnerPtr());
    input->SetValue("a-b");
    input->SetCaret(1);
    // The flag keeps the other end of the selection at 1, so the range from 1 to 2 covers the "-"
    // of "a-b".
    input->SetCaret(2, true);
    Clipboard::SetSource([] { return std::optional<std::string>("pasted"); });
    // Control goes down before V and both fall in the same frame, which makes the paste. The
    // release gets a frame of its own, so a second call starts with the key up.
    auto paste = [&] {
        Input::PressKey(Key::LeftControl);
        Input::TapKey(Key::V);
        Step();
        Input::ReleaseKey(Key::LeftControl);
        Step();
    };
    paste();
    EXPECT_EQ(input->Value(), "apastedb") << "in place of the selection";
    EXPECT_EQ(seen, std::vector<std::string>{"pasted"});
    // Calls the operation by its name, as text, and expects it to be found; the error then reaches
    // the listener added above.
    ASSERT_TRUE(CallOperation(*relay, "RaiseClipboardErrorReceived", std::string("denied")));
    EXPECT_EQ(errors, std::vector<std::string>{"denied"});

    // The relay has no listener of its own: with none left, a paste is dropped with the message.
    relay->RemoveClipboardReceived(id);
    relay->RemoveClipboardReceived(pasting);
    paste();
    // The input is still selected and the source still has text, but an enabled relay without
    // listeners does not fall back to typing.
    EXPECT_EQ(input->Value(), "apastedb");
    EXPECT_TRUE(logs.Has(LogLevel::Error, "No event handler to receive the clipboard text!"));
}

TEST_F(GlueTest, WithoutARelayPasteTypesStraightIn) {
    TextInput* input = nullptr;
    WebGLClipboardMono *first = nullptr, *second = nullptr;
    LoadScene([&] {
        input = SceneObject::Create("Field")->AddComponent<TextInput>();
        first = SceneObject::Create("First")->AddComponent<WebGLClipboardMono>();
        // Both relays are enabled, and Second is the one in use. First has no listener, so a paste
        // sent there would be lost with an error message.
        second = SceneObject::Create("Second")->AddComponent<WebGLClipboardMono>();
        second->AddClipboardReceived(WebGLClipboardMono::PasteIntoSelectedInput);
    });
    InputDispatcher::SetSelected(input->OwnerPtr());
    Clipboard::SetSource([] { return std::optional<std::string>("abc"); });
    auto paste = [&] {
        Input::PressKey(Key::RightControl);
        Input::TapKey(Key::V);
        Step();
        Input::ReleaseKey(Key::RightControl);
        Step();
    };
    // Disabling a relay that is not the one in use leaves the one in use.
    first->SetEnabled(false);
    paste();
    // The text came through Second's listener, not by the direct way, since a relay is still set.
    EXPECT_EQ(input->Value(), "abc");
    EXPECT_TRUE(Clipboard::HasRelay());
    // A relay destroyed is no relay: the text goes straight in.
    DestroyNow(second);
    paste();
    // The second paste goes in after the first, at the end of the text.
    EXPECT_EQ(input->Value(), "abcabc");
    // The message would be here if either paste had ended up at First.
    EXPECT_FALSE(logs.HasSubstring("No event handler")) << logs.Dump();
}

// What the page of the browser build hands over (its paste, or the error it met reading the
// clipboard) reaches the scene's relay; with no relay, the text goes into the selected input and
// the error into the log.
TEST_F(GlueTest, ThePagesPasteAndItsErrorReachTheRelayElseTheSelectedInputAndTheLog) {
    WebGLClipboardMono* relay = nullptr;
    TextInput* input = nullptr;
    LoadScene([&] {
        relay = SceneObject::Create("Clipboard")->AddComponent<WebGLClipboardMono>();
        input = SceneObject::Create("Field")->AddComponent<TextInput>();
    });
    std::vector<std::string> seen, errors;
    relay->AddClipboardReceived([&](const std::string& t) { seen.push_back(t); });
    relay->AddClipboardErrorReceived([&](const std::string& t) { errors.push_back(t); });
    InputDispatcher::SetSelected(input->OwnerPtr());
    // Called directly, with no key pressed and no source set: the text is handed in instead of
    // fetched.
    Clipboard::Received("from the page");
    Clipboard::ErrorReceived("denied");
    EXPECT_EQ(seen, std::vector<std::string>{"from the page"});
    EXPECT_EQ(errors, std::vector<std::string>{"denied"});
    EXPECT_EQ(input->Value(), "") << "the relay's listeners decide";

    DestroyNow(relay);
    Clipboard::Received("typed");
    Clipboard::ErrorReceived("refused");
    EXPECT_EQ(input->Value(), "typed");
    // The listener went with the relay, so the second error is not added to the list and goes to
    // the log instead.
    EXPECT_EQ(errors, std::vector<std::string>{"denied"});
    EXPECT_TRUE(logs.Has(LogLevel::Warning, "The clipboard could not be read: refused"))
        << logs.Dump();
}

class DropTest : public GlueTest {
protected:
    // The collider is what lets the pointer find the box, both to pick it up and to drop on it.
    SceneObject* Box(const std::string& name, Rect r, SceneObject* parent = nullptr) {
        auto* o = SceneObject::Create(name, parent);
        o->AddComponent<Sprite>(r);
        o->AddComponent<BoxCollider>();
        return o;
    }
};

TEST_F(DropTest, HandlersDecideTheDropAndAScrollAreaLeadsToItsView) {
    SceneObject *home = nullptr, *item = nullptr, *bin = nullptr, *view = nullptr;
    ValidatedDragDropContainer *binBox = nullptr, *viewBox = nullptr;
    LoadScene([&] {
        home = SceneObject::Create("Home");
        home->AddComponent<DragContainer>();
        item = Box("Item", {0, 0, 40, 40}, home);
        item->AddComponent<ValidatedDragDropItem>();
        bin = Box("Bin", {400, 0, 100, 100});
        binBox = bin->AddComponent<ValidatedDragDropContainer>();
        view = SceneObject::Create("View");
        view->AddComponent<ScrollView>();
        viewBox = view->AddComponent<ValidatedDragDropContainer>();
        // View has no collider of its own. Its child Area takes the drop at (50, 350) and passes
        // it on to the container of View.
        Box("Area", {0, 300, 200, 200}, view)->AddComponent<DragScrollArea>();
    });
    SceneObject* dragged = nullptr;
    // Passed alone is not enough: a drop is taken when a handler has also set Consumed. The
    // handler notes the dragged object, so the test knows it ran and did not just see a drop that
    // missed.
    binBox->ValidationEvents.push_back([&](SceneObject* d, auto& v) {
        dragged = d;
        v.Passed = true;  // not consumed: refused
    });
    Drag({10, 10}, {450, 50});
    EXPECT_EQ(dragged, item);
    EXPECT_EQ(item->Parent(), home);

    // Sets Consumed and leaves Passed alone. The drop is now accepted because the handlers work on
    // the same result one after the other, the first giving Passed and this one Consumed.
    binBox->ValidationEvents.push_back([](SceneObject*, auto& v) { v.Consumed = true; });
    Drag({10, 10}, {450, 50});
    EXPECT_EQ(item->Parent(), bin);

    viewBox->ValidationEvents.push_back([](SceneObject*, auto& v) {
        v.Passed = true;
        v.Consumed = true;
    });
    // Bin has no grid to move the item, so it lies where the last drag let it go and can be picked
    // up at (450, 50).
    Drag({450, 50}, {50, 350});
    EXPECT_EQ(item->Parent(), view);
}

class ActionsTest : public pipeline_test::PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        Globals::Reset();
        RegisterActions();
    }
    void TearDown() override {
        Globals::Reset();
        PipelineTest::TearDown();
    }
    // Each call makes a new object with its own machine, variables and "Scores" list, so several
    // machines can live in one scene without sharing results. Actions find the list by name on the
    // machine's own object. The state's actions run with the Step that follows, not here.
    StateMachine* Machine(const std::string& text) {
        auto* o = SceneObject::Create("Game");
        auto* m = o->AddComponent<StateMachine>();
        o->AddComponent<ArrayList>("Scores");
        m->SetGraph(Graph::Parse(text, "glue.graph"));
        return m;
    }
};

TEST_F(ActionsTest, UsernameVersionAndSoloForTheGuestAndAPlayer) {
    // The graph as text: variables first, then a state with the actions it runs. A $ ties an
    // action's parameter to the variable of that name, which is how the test reads the results.
    const char* graph = R"(var string display
var string network
var string version
var bool solo
state A
  do GetVantorUsername displayName=$display networkName=$network
  do GetVantorVersion version=$version
  do GetZorbitSolo zorbitSolo=$solo)";
    auto* m = Machine(graph);
    Step();
    EXPECT_EQ(ToText(*m->GetVariable("display")), "Guest");
    std::string network = ToText(*m->GetVariable("network"));
    // Stops the test here if the length is wrong, since substr(6) throws on a text shorter than
    // that. 44 characters is what Base64 makes of 32 bytes, 11 groups of four, and the last group
    // then ends in one "=".
    ASSERT_EQ(network.size(), 6u + 44u);
    EXPECT_EQ(network.substr(0, 6), "Guest ");
    EXPECT_EQ(network.substr(6), GetVantorUsername::networkNameHash());
    EXPECT_EQ(network.back(), '=');
    EXPECT_EQ(ToText(*m->GetVariable("version")), "0.9.19");
    EXPECT_EQ(m->GetVariable("solo"), Value(true));

    auto* again = Machine(graph);
    Step();
    EXPECT_EQ(ToText(*again->GetVariable("network")), network) << "the same for the run";

    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("Ann");
    auto* player = Machine(graph);
    Step();
    EXPECT_EQ(ToText(*player->GetVariable("display")), "Ann");
    // A named player has the same name on the network, without the hash that tells guests apart.
    EXPECT_EQ(ToText(*player->GetVariable("network")), "Ann");
}

TEST_F(ActionsTest, ScoreListAnswerFillsTheArrayListThenTheStateMovesOn) {
    // The body is a JSON string, so the inner quotes belong to the answer.
    server->Script("GetZorbitScores", {200, "\"Ann;12;Bob;7;\""});
    auto* m = Machine(R"(state Ask
  do GetVantorHighscores reference=Scores statistic="Zorbit"
  finished -> Done
state Done)");
    // Waits in real time, because the answer comes back through the server and not with a fixed
    // number of frames.
    ASSERT_TRUE(RunUntilReal([&] { return m->CurrentState() == "Done"; }, 20));
    auto& items = ArrayList::Find(m->Owner(), "Scores")->Items;
    // Names and scores alternate in one flat list and the scores stay text. The semicolon at the
    // end adds no empty item. The list is read as soon as Done is reached, so it must be filled
    // before the action finishes.
    EXPECT_EQ(items, (std::vector<Value>{std::string("Ann"), std::string("12"), std::string("Bob"),
                                         std::string("7")}));

    // A missing list finishes at once with nothing asked; a refused answer never finishes.
    auto before = server->ReceivedCount("GetZorbitScores");
    auto* missing = Machine(R"(state Ask
  do GetVantorHighscores reference=Nothing statistic="Zorbit"
  finished -> Done
state Done)");
    Step();
    EXPECT_EQ(missing->CurrentState(), "Done");
    EXPECT_EQ(server->ReceivedCount("GetZorbitScores"), before);
    server->Script("GetZorbitScores", {403, ""});
    auto* refused = Machine(R"(state Ask
  do GetVantorHighscores reference=Scores statistic="Zorbit"
  finished -> Done
state Done)");
    // Waiting for the request first makes sure the refusal is about an answer that was really
    // asked for; the ten frames after it leave time for a wrong move to Done to show.
    ASSERT_TRUE(RunUntilReal([&] { return server->ReceivedCount("GetZorbitScores") > before; }));
    Step(10);
    EXPECT_EQ(refused->CurrentState(), "Ask");
}

TEST_F(ActionsTest, PointsAreSentForAPlayerAndNothingForTheGuest) {
    const char* graph = R"(var any score = 3
state A
  do AddVantorHighscore statistic="RnDTimedTest" score=$score
  do GetVantorPlayerValidation)";
    // A loaded player with the name "guest" is treated as the guest too, not just a missing one.
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("guest");
    Machine(graph);
    Step(5);
    EXPECT_EQ(server->ReceivedCount("InsertZorbitPoint"), 0u);
    EXPECT_EQ(server->ReceivedCount("UpdatePlayer"), 0u);

    // The guest's machine stays in the scene but has run its actions already, so one request of
    // each kind is expected, from the new machine.
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("Ann");
    Machine(graph);
    ASSERT_TRUE(RunUntilReal([&] {
        return server->ReceivedCount("InsertZorbitPoint") == 1 &&
               server->ReceivedCount("UpdatePlayer") == 1;
    }));
    // The wait above has made sure that one such request exists; without it this loop could end
    // without checking anything.
    for (auto& r : server->Received())
        if (r.Function == "InsertZorbitPoint")
            EXPECT_NE(r.Body.find("\"RnDTimedTest\""), std::string::npos) << r.Body;
}

}  // namespace
