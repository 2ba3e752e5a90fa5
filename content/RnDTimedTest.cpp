#include "content/RnDTimedTest.h"

#include "engine/core/Core.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/Camera.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "glue/VantorActions.h"
#include "glue/WebGLClipboardMono.h"
#include "scene/SceneController.h"
#include "screens/GetZorbitPlayerValidation.h"
#include "screens/InstructionMenuController.h"
#include "screens/InstructionMenuLayout.h"
#include "ui/UIEventTrigger.h"
#include "webservice/WebserviceController.h"
#include "world/Enumerations.h"

using namespace engine;

namespace content {
namespace {

const Color kBackground{0.05f, 0.07f, 0.12f, 1};
const Color kField{0.2f, 0.24f, 0.32f, 1};
const Color kButton{0.18f, 0.36f, 0.6f, 1};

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

    auto* cameraObject = SceneObject::Create("Main Camera");
    cameraObject->AddComponent<Camera>()->Background = kBackground;
    auto* scenes = cameraObject->AddComponent<SceneController>();
    cameraObject->AddComponent<WebserviceController>();
    // Pasted answers (Ctrl+V) come through the clipboard relay.
    cameraObject->AddComponent<Zorbit::WebGLClipboardMono>();

    auto* root = SceneObject::Create(Enumerations::Scenes::RNDTIMEDTEST);
    root->AddComponent<Panel>();
    Text(root, "Title", {240, 40, 800, 70}, "Math Timed Test", 48);

    auto* board = SceneObject::Create("Board", root);
    Text(board, "Progress", {240, 140, 800, 40}, "", 24);
    Text(board, "Question", {240, 220, 800, 90}, "", 64);
    auto* field = SceneObject::Create("Answer", board);
    Box(field, {490, 340, 300, 80}, kField);
    auto* input = field->AddComponent<TextInput>(Rect{490, 340, 300, 80});
    input->CharacterLimit = 6;
    field->AddComponent<BoxCollider>();
    Text(board, "Feedback", {240, 450, 800, 40}, "", 28);

    Text(root, "Result", {240, 300, 800, 60}, "", 36)->Owner().SetActive(false);

    auto* back = SceneObject::Create("Back", root);
    back->AddComponent<Sprite>(Rect{490, 560, 300, 70})->SetColor(kButton);
    back->AddComponent<BoxCollider>();
    back->AddComponent<Button>(Rect{490, 560, 300, 70});
    Text(back, "Label", {490, 560, 300, 70}, "Back to the Arena", 26);
    back->AddComponent<UIEventTrigger>()->Add("", Ref<SceneController>(scenes), "SwitchSceneName",
                                              std::string(Enumerations::Scenes::ARENA));
    back->SetActive(false);

    auto* game = SceneObject::Create("Game", root);
    auto* machine = game->AddComponent<fsm::StateMachine>();
    machine->GraphFile = "graphs/RnDTimedTest.graph";
    // The session stays checked while the game runs.
    game->AddComponent<GetZorbitPlayerValidation>();

    // The instructions hold the graph back until they are skipped or their time is up.
    InstructionMenuLayout(root, Enumerations::Scenes::RNDTIMEDTEST)->StartGameComponent = machine;
}

}  // namespace content
