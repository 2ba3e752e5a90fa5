#pragma once
// MenuControl: the scene's menu manager. It builds the menus from templates, publishes the
// well-known ones in static slots, keeps the stack of open menus (top first) and the panels'
// drawing order in line with it, hides and shows menus, switches colliders, selects icons and
// binds the default button events.
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "ui/SuperMenu.h"
#include "ui/UIEventTrigger.h"
#include "world/SpaceObject.h"

namespace engine {
class Grid;
}
class AlertMenuController;
class AudioSettingsMenuController;
class HighScoreMenuController;
class LanguageSelectionMenuController;
class LoginMenuController;
class NavigationMenuController;
class NewPlayerMenuController;
class PasswordResetMenuController;
class PasswordSelectMenuController;
class YesNoMenuController;

// A menu template builds a fresh menu object (named like the menu, "(Clone)" allowed).
using MenuTemplate = std::function<engine::SceneObject*()>;

class MenuControl : public engine::Component {
public:
    static engine::Ref<MenuControl> _Instance;
    // The scene's manager, found on first use; none when the scene has none.
    static MenuControl* Instance();

    engine::Ref<SuperMenu> _TopMenu;
    int NumberOfOpenMenus = 0;
    std::vector<MenuTemplate> MenusToInstantiate;
    static std::vector<engine::Ref<SuperMenu>> _AllMenus;
    static std::vector<engine::Ref<SuperMenu>> _HiddenMenus;
    std::optional<std::list<engine::Ref<SuperMenu>>> _OpenMenuStack;
    bool _IconSelected = false;
    // The world object the menus currently show; nothing here sets it.
    static std::optional<SpaceObject> CurrentSpaceObject;

    // Menu slots, filled by name when the manager is created. They read as none once their
    // scene is gone.
    static engine::Ref<SuperMenu> LanguageSelectionMenu, LoginMenu, PasswordResetMenu,
        PasswordSelectMenu, AlertMenu, AudioSettingsMenu, HighscoreMenu, NavigationMenu,
        NewPlayerMenu, YesNoMenu;

    // Controller slots are declared here by each screen (static engine::Ref<XMenuController>
    // XMenuController) and filled from the slot table in MenuControl.cpp with this lookup: the
    // controller component found on the menu's object.
    static engine::Ref<::AlertMenuController> AlertMenuController;
    static engine::Ref<::AudioSettingsMenuController> AudioSettingsMenuController;
    static engine::Ref<::HighScoreMenuController> HighScoreMenuController;
    static engine::Ref<::LanguageSelectionMenuController> LanguageSelectionMenuController;
    static engine::Ref<::LoginMenuController> LoginMenuController;
    static engine::Ref<::NavigationMenuController> NavigationMenuController;
    static engine::Ref<::NewPlayerMenuController> NewPlayerMenuController;
    static engine::Ref<::PasswordResetMenuController> PasswordResetMenuController;
    static engine::Ref<::PasswordSelectMenuController> PasswordSelectMenuController;
    static engine::Ref<::YesNoMenuController> YesNoMenuController;

    template <class T>
    static void FillControllerSlot(engine::Ref<T>& slot, engine::SceneObject& menuObject) {
        slot = menuObject.GetComponent<T>();
    }

    static const std::vector<engine::Ref<SuperMenu>>& AllMenus() { return _AllMenus; }

    void OpenMenu(const engine::Ref<SuperMenu>& menu);
    void CloseMenu(const engine::Ref<SuperMenu>& menu);
    void ToogleNewMenu(const engine::Ref<SuperMenu>& menu);
    engine::Ref<SuperMenu> GetTopMenu() const { return _TopMenu; }
    static std::vector<engine::Ref<SuperMenu>> GetAllOpenMenus();
    static bool CheckMenuType(SuperMenu::MenuEnumerationType position);

    void HideMenu(const engine::Ref<SuperMenu>& menu);
    void ShowMenu(const engine::Ref<SuperMenu>& menu);
    void HideAllMenus();
    void ShowAllMenus();
    void DisableAllMenus();
    void EnableAllMenus();
    // Switch the 3D colliders at or below the object (active objects only).
    void DisableColliders(engine::SceneObject* menu);
    void EnableColliders(engine::SceneObject* menu);
    void ShowInternalComponents(const std::vector<engine::SceneObject*>& objects);
    void HideInternalComponents(const std::vector<engine::SceneObject*>& objects);

    // Button operations; each takes the button's trigger.
    void PlayAudio(const engine::Ref<UIEventTrigger>& button);
    void SelectIcon(const engine::Ref<UIEventTrigger>& button);
    void DeselectIcon(const engine::Ref<UIEventTrigger>& button);
    // For a row of filter buttons above an icon grid: shows the icons whose inventory type's name
    // contains the button's object name (every icon for a name containing "All") and re-lays out.
    void ApplyFilter(UIEventTrigger* filterButton, engine::Grid* menuGrid);
    engine::Routine PauseForTween(engine::Ref<engine::SceneObject> icon, float duration);

    static void AddOpenMenuEvent(UIEventTrigger* button, const engine::Ref<SuperMenu>& menu);
    static void AddButtonDefaultEvents(UIEventTrigger* button);

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

private:
    void FillSlots();
    void LowerMenusAbove(SuperMenu* menu);
};
