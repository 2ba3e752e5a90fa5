#pragma once
// MenuControl: the scene's menu manager. It builds the menus from templates, publishes the
// well-known ones in static slots, keeps the stack of open menus (top first) and the panels'
// drawing order in line with it, hides and shows menus, switches colliders, selects icons and
// binds the default button events.
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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
// The screens' controllers; each screen's source defines its class and registers its slot.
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

    // Controller slots, one per screen, named like its type. MenuControl only holds them: the
    // screen's source registers the filler (see RegisterControllerSlot).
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

    // The slot registry. When the manager is created it looks up each registered menu name among
    // its direct children; a found menu fills its menu slot and runs the fillers registered for
    // its name. The well-known menus above are registered here, in their lookup order; a screen
    // adds its controller's filler by menu name, and a menu of its own with a slot of its own.
    //
    // A screen registers from a namespace-scope initialiser in its own source file:
    //   [[maybe_unused]] const bool REGISTERED =
    //       MenuControl::RegisterControllerSlot("LoginMenu", MenuControl::LoginMenuController);
    // The system library is linked whole (see CMakeLists.txt), so that initialiser is kept even
    // when nothing else refers to the screen's file.
    enum class MenuScenes { LoginScene, PlayerCreation, EveryScene };
    using SlotFiller = std::function<void(engine::SceneObject& menuObject)>;

    // Adds `fill` (and `clear`, run by Reset) to the menu named `menuName`. Returns true, so that
    // it can initialise a namespace-scope constant.
    static bool RegisterFiller(const std::string& menuName, SlotFiller fill,
                               std::function<void()> clear = {});
    // The common filler: `slot` := the T component on the menu's object.
    template <class T>
    static bool RegisterControllerSlot(const std::string& menuName, engine::Ref<T>& slot) {
        engine::Ref<T>* at = &slot;
        return RegisterFiller(
            menuName, [at](engine::SceneObject& o) { *at = o.GetComponent<T>(); },
            [at] { at->Reset(); });
    }
    // A menu the manager does not know: looked up in `scenes` (after the well-known menus of
    // those scenes, in name order), silently skipped when missing, filling `menuSlot`.
    static bool RegisterMenu(const std::string& menuName, MenuScenes scenes,
                             engine::Ref<SuperMenu>& menuSlot);
    // The names registered, in lookup order, each with the number of fillers it carries.
    static std::vector<std::pair<std::string, std::size_t>> RegisteredMenus();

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

    // Back to the state of a fresh run: no manager, no registered or hidden menus, every
    // registered slot none. The registrations themselves stay.
    static void Reset();

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

private:
    void FillSlots();
    void LowerMenusAbove(SuperMenu* menu);
};
