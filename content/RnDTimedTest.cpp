#include "content/RnDTimedTest.h"

#include <fmt/format.h>

#include <algorithm>

#include "content/GameScenes.h"
#include "content/InterfaceArt.h"
#include "engine/core/Core.h"
#include "engine/core/Time.h"
#include "engine/fsm/StateMachine.h"
#include "engine/fsm/Value.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/store/Preferences.h"
#include "engine/widgets/AlphaGroup.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "glue/VantorActions.h"
#include "glue/WebGLClipboardMono.h"
#include "scene/FixResolution.h"
#include "scene/SceneController.h"
#include "screens/GetZorbitPlayerValidation.h"
#include "screens/InstructionMenuController.h"
#include "screens/InstructionMenuLayout.h"
#include "screens/LayoutParts.h"
#include "storage/IOController.h"
#include "ui/UIEventTrigger.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/PlayerModel.h"
#include "world/Enumerations.h"

using namespace engine;

namespace content {
namespace {

const Color kBackground{0.02f, 0.03f, 0.08f, 1};
const Color kField{0.2f, 0.24f, 0.32f, 1};

Label* Text(SceneObject* parent, const std::string& name, Rect r, const std::string& key,
            int size = 32) {
    auto* label = layout::Text(name, parent, r, key, size);
    label->Align = TextAlign::Center;
    return label;
}

// A sprite without an image name, used as a plain coloured area. The default depth of -1 puts it
// over the board's card at -2 and under the texts.
Sprite* Box(SceneObject* parent, Rect r, Color c, int depth = -1) {
    auto* s = SceneObject::Create("Box", parent)->AddComponent<Sprite>(r);
    s->SetColor(c);
    s->SetDepth(depth);
    return s;
}

// The localized text of `key` with {0} standing for `value`.
std::string Localized(const std::string& key, const std::string& value) {
    std::string text = Localization::Get(key);
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, value);
    return text;
}

// The clock while the questions run, and the player's best time on the result card (kept in
// the preferences, one per player name on this device).
class TimedTestBoard : public Component {
public:
    Ref<fsm::StateMachine> Game;
    Ref<Label> Clock, Best;
    // The way out, from the instructions to the last question; Escape takes it too.
    Ref<UIEventTrigger> Leave;
    Ref<SceneController> Scene;

    static std::string BestTimeKey() {
        const auto& player = IOController::PlayerModel;
        return "RnDTimedTestBest." + (player ? player->PlayerName : std::string("guest"));
    }

protected:
    void OnFrame() override {
        if (Input::GetKeyDown(Key::Escape) && Leave && Leave->Owner().ActiveInHierarchy() &&
            Scene && !_leaving) {
            _leaving = true;
            Scene->SwitchSceneName(Enumerations::Scenes::ARENA);
        }
        if (!Game || !Game->Enabled()) return;
        const std::string state = Game->CurrentState();
        if (state == "Finish") {
            if (!_finished) ShowBest();
            _finished = true;
            return;
        }
        if (state.empty() || state == "Begin" || !Clock) return;
        double started = fsm::ToNumber(Game->GetVariable("started").value_or(0LL)).value_or(0);
        double seconds = std::max(0.0, Time::GameTime() - started);
        Clock->SetText(Localized("RnDTimedTest/Clock", fmt::format("{:.1f}", seconds)));
    }

private:
    void ShowBest() {
        if (!Best || !Game) return;
        auto taken = Game->GetVariable("seconds");
        double seconds = fsm::ToNumber(taken.value_or(0LL)).value_or(0);
        auto best = Preferences::GetFloat(BestTimeKey());
        if (!best || seconds < *best) {
            Preferences::SetFloat(BestTimeKey(), float(seconds));
            Best->SetText(Localization::Get("RnDTimedTest/NewBest"));
        } else {
            Best->SetText(Localized("RnDTimedTest/Best", fsm::ToText(fsm::Value(double(*best)))));
        }
    }
    bool _finished = false;
    bool _leaving = false;
};

}  // namespace

void RegisterRnDTimedTest() {
    // The arena looks for the scene by the literal "RnDTimedTest", so its door appears only if
    // this constant holds the same text.
    engine::Scenes::Register(Enumerations::Scenes::RNDTIMEDTEST, BuildRnDTimedTest);
}

void BuildRnDTimedTest() {
    Zorbit::RegisterActions();
    RegisterInterfaceArt();

    auto* cameraObject = SceneObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<Camera>()->Background = kBackground;
    auto* scenes = cameraObject->AddComponent<SceneController>();
    cameraObject->AddComponent<WebserviceController>();
    cameraObject->AddComponent<FixResolution>();
    // Pasted answers (Ctrl+V) come through the clipboard relay into the answer's input.
    cameraObject->AddComponent<Zorbit::WebGLClipboardMono>()->AddClipboardReceived(
        Zorbit::WebGLClipboardMono::PasteIntoSelectedInput);

    auto* sky = SceneObject::Create("Sky");
    sky->AddComponent<Panel>(Rect{0, 0, 1280, 720})->SetDepth(-1000);
    sky->AddComponent<Sprite>(Rect{0, 0, 1280, 720}, "SpaceSky");

    auto* root = SceneObject::Create(Enumerations::Scenes::RNDTIMEDTEST);
    root->AddComponent<Panel>();
    Text(root, "Title", {240, 40, 800, 70}, "Math Timed Test", 48);

    auto* board = SceneObject::Create("Board", root);
    SceneObject::Create("Card", board)
        ->AddComponent<Sprite>(Rect{240, 120, 800, 400}, "Panel")
        ->SetDepth(-2);
    auto* progress = Text(board, "Progress", {270, 140, 420, 40}, "", 24);
    progress->Align = TextAlign::Left;
    auto* clock = Text(board, "Clock", {750, 140, 260, 40}, "", 24);
    clock->Align = TextAlign::Right;
    Text(board, "Question", {240, 220, 800, 90}, "", 64);
    auto* field = SceneObject::Create("Answer", board);
    Box(field, {490, 340, 300, 80}, kField);
    auto* input = field->AddComponent<TextInput>(Rect{490, 340, 300, 80});
    input->CharacterLimit = 6;
    field->AddComponent<BoxCollider>();
    Text(board, "Feedback", {240, 450, 800, 40}, "", 28);

    // The result card: the time taken and the best time so far.
    auto* result = SceneObject::Create("Result", root);
    result->AddComponent<Sprite>(Rect{340, 160, 600, 340}, "Panel")->SetDepth(-2);
    Text(result, "ResultTitle", {360, 190, 560, 60}, "RnDTimedTest/Done", 40);
    Text(result, "ResultTime", {360, 280, 560, 80}, "", 28);
    auto* best = Text(result, "ResultBest", {360, 390, 560, 60}, "", 24);
    result->SetActive(false);

    auto* back = layout::Button("Back", root, {490, 560, 300, 70}, "RnDTimedTest/Back");
    back->Add("", Ref<SceneController>(scenes), "SwitchSceneName",
              std::string(Enumerations::Scenes::ARENA));
    back->Owner().SetActive(false);

    auto* game = SceneObject::Create("Game", root);
    auto* machine = game->AddComponent<fsm::StateMachine>();
    machine->GraphFile = "graphs/RnDTimedTest.graph";
    // The session stays checked while the game runs.
    game->AddComponent<GetZorbitPlayerValidation>();
    // After the graph's object, so that it sees the graph's state of the same frame.
    auto* shown = SceneObject::Create("Scoreboard", root)->AddComponent<TimedTestBoard>();
    shown->Game = machine;
    shown->Clock = clock;
    shown->Best = best;
    shown->Scene = scenes;

    // The instructions hold the graph back until they are skipped or their time is up.
    auto* instructions = InstructionMenuLayout(root, Enumerations::Scenes::RNDTIMEDTEST);
    instructions->StartGameComponent = machine;

    // A way out from the instructions on and while the questions run: raised above the
    // instructions' input block, as their Start is, so that it can be clicked there too.
    auto* leave =
        layout::Button("Leave", &instructions->Owner(), {40, 640, 240, 56}, "RnDTimedTest/Leave");
    leave->Owner().GetComponent<Sprite>()->SetDepth(10);
    leave->Owner().FindChild("LeaveCaption")->GetComponent<Label>()->SetDepth(11);
    leave->Add("", Ref<SceneController>(scenes), "SwitchSceneName",
               std::string(Enumerations::Scenes::ARENA));
    shown->Leave = leave;

    ApplyTheme(*root);
}

}  // namespace content
