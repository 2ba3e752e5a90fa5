/*
 * Binds the three buttons of the in-game menu to operations, given by name, on the menu control,
 * the scene controller or this menu. The binding happens once, in OnStart. Quit and change of
 * account go to prompts of the scene controller, while the audio button opens its menu and has the
 * colliders there switched on.
 */
#include "screens/NavigationMenuController.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Collider.h"
#include "scene/SceneController.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

namespace {

// Every scene's "NavigationMenu" fills MenuControl::NavigationMenuController.
[[maybe_unused]] const bool NAVIGATION_REGISTERED =
    MenuControl::RegisterControllerSlot("NavigationMenu", MenuControl::NavigationMenuController);

}  // namespace

// Each button is optional and an unset one is skipped. The hover helper passes the button itself
// as the argument, so one pair of operations serves all three.
void NavigationMenuController::OnStart() {
    auto* control = MenuControl::Instance();
    auto* scene = SceneController::OfMainCamera();
    auto hover = [control](const Ref<UIEventTrigger>& button) {
        button->Add("onHoverOver", control, "SelectIcon", button);
        button->Add("onHoverOut", control, "DeselectIcon", button);
    };
    if (auto& b = AudioSettingsButton) {
        hover(b);
        b->Add("", control, "OpenMenu", MenuControl::AudioSettingsMenu);
        b->Add("", control, "PlayAudio", b);
        b->Add("", this, "TurnOnColliders");
    }
    if (auto& b = QuitButton) {
        hover(b);
        b->Add("", scene, "PromptQuit");
        b->Add("", control, "PlayAudio", b);
    }
    if (auto& b = ChangeAccountButton) {
        hover(b);
        b->Add("", scene, "PromptChangeAccount");
        b->Add("", control, "PlayAudio", b);
    }
}

void NavigationMenuController::TurnOnColliders() {
    if (auto& menu = MenuControl::AudioSettingsMenu)
        for (auto* c : menu->Owner().GetComponentsInChildren<BoxCollider>(true))
            c->SetEnabled(true);
}

// Quits at once without asking; the quit button is bound to PromptQuit instead.
void NavigationMenuController::ExitGame() {
    Engine::Current().Quit();
}

// Starts from a copy of the base table, so the inherited operations stay reachable. OnStart binds
// "TurnOnColliders" by this string, so a rename has to change both places.
const Operations& NavigationMenuController::OperationTable() {
    static const Operations ops =
        Operations(SuperMenu::OperationTable())
            .Add("TurnOnColliders", &NavigationMenuController::TurnOnColliders)
            .Add("ExitGame", &NavigationMenuController::ExitGame);
    return ops;
}
