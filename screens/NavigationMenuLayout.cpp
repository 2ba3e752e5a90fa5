/*
 * Builds the in-game menu and stores its three buttons in the controller, whose OnStart binds
 * their operations and skips a button that was left unset.
 */
#include "screens/NavigationMenuLayout.h"

#include "engine/widgets/Label.h"
#include "screens/LayoutParts.h"
#include "screens/NavigationMenuController.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

SceneObject* NavigationMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("NavigationMenu", parent, true);
    auto* n = menu->AddComponent<NavigationMenuController>();
    // Matches the open state passed to layout::Menu above.
    n->IsMenuOpen = true;
    n->AudioSettingsButton =
        layout::Button("AudioSettingsButton", menu, {20, 20, 170, 50}, "NavigationMenu/Audio");
    n->ChangeAccountButton = layout::Button("ChangeAccountButton", menu, {200, 20, 220, 50},
                                            "NavigationMenu/ChangeAccount");
    n->QuitButton = layout::Button("QuitButton", menu, {1140, 20, 120, 50}, "NavigationMenu/Quit");
    return menu;
}
