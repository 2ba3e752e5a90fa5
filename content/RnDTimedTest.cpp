#include "content/RnDTimedTest.h"

#include "content/GameScenes.h"
#include "content/InterfaceArt.h"
#include "engine/core/Core.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/Camera.h"
#include "engine/widgets/AlphaGroup.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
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
#include "ui/UIEventTrigger.h"
#include "webservice/WebserviceController.h"
#include "world/Enumerations.h"

using namespace engine;

namespace content {
namespace {

const Color kBackground{0.02f, 0.03f, 0.08f, 1};
const Color kField{0.2f, 0.24f, 0.32f, 1};

Label* Text(SceneObject* parent, const std::string& name, Rect r, const std::string& text,
            int size = 32) {
    auto* label = SceneObject::Create(name, parent)->AddComponent<Label>(r, text);
    label->SetFontSize(size);
    label->Align = TextAlign::Center;
    return label;
}

Sprite* Box(SceneObject* parent, Rect r, Color c, int depth = -1) {
    auto* s = SceneObject::Create("Box", parent)->AddComponent<Sprite>(r);
    s->SetColor(c);
    s->SetDepth(depth);
    return s;
}

}  // namespace

void RegisterRnDTimedTest() {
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
    Text(board, "Progress", {240, 140, 800, 40}, "", 24);
    Text(board, "Question", {240, 220, 800, 90}, "", 64);
    auto* field = SceneObject::Create("Answer", board);
    Box(field, {490, 340, 300, 80}, kField);
    auto* input = field->AddComponent<TextInput>(Rect{490, 340, 300, 80});
    input->CharacterLimit = 6;
    field->AddComponent<BoxCollider>();
    Text(board, "Feedback", {240, 450, 800, 40}, "", 28);

    Text(root, "Result", {240, 300, 800, 60}, "", 36)->Owner().SetActive(false);

    auto* back = layout::Button("Back", root, {490, 560, 300, 70}, "RnDTimedTest/Back");
    back->Add("", Ref<SceneController>(scenes), "SwitchSceneName",
              std::string(Enumerations::Scenes::ARENA));
    back->Owner().SetActive(false);

    auto* game = SceneObject::Create("Game", root);
    auto* machine = game->AddComponent<fsm::StateMachine>();
    machine->GraphFile = "graphs/RnDTimedTest.graph";
    // The session stays checked while the game runs.
    game->AddComponent<GetZorbitPlayerValidation>();

    // The instructions hold the graph back until they are skipped or their time is up.
    auto* instructions = InstructionMenuLayout(root, Enumerations::Scenes::RNDTIMEDTEST);
    instructions->StartGameComponent = machine;

    ApplyTheme(*root);
}

}  // namespace content
