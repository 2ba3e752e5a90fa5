/*
 * Collects menu names, slots and fillers in a registry while static initialisers run, then ties
 * them to the live scene. On creation the manager builds the menus as its own children and fills
 * the static slots by name; on start it lists the menus it holds and picks the top one. From then
 * on OpenMenu and CloseMenu move menus through the stack and shift panel depths in steps of 10, so
 * drawing order follows stack order. Buttons reach these methods by name through the operation
 * table, with the button or menu bound as the argument.
 */
#include "ui/MenuControl.h"

#include <algorithm>
#include <stdexcept>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Grid.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/PlayTween.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/Tween.h"
#include "engine/widgets/Widget.h"
#include "ui/Arguments.h"
#include "ui/PlayTweenGroups.h"
#include "ui/SuperIcon.h"
#include "world/SceneKind.h"

using namespace engine;

Ref<MenuControl> MenuControl::_Instance;
std::vector<Ref<SuperMenu>> MenuControl::_AllMenus;
std::vector<Ref<SuperMenu>> MenuControl::_HiddenMenus;
std::optional<SpaceObject> MenuControl::CurrentSpaceObject;
Ref<SuperMenu> MenuControl::LanguageSelectionMenu, MenuControl::LoginMenu,
    MenuControl::PasswordResetMenu, MenuControl::PasswordSelectMenu, MenuControl::AlertMenu,
    MenuControl::AudioSettingsMenu, MenuControl::HighscoreMenu, MenuControl::NavigationMenu,
    MenuControl::NewPlayerMenu, MenuControl::YesNoMenu;
// A Ref of a type declared only ahead is fine here: nothing in this file looks through them.
Ref<AlertMenuController> MenuControl::AlertMenuController;
Ref<AudioSettingsMenuController> MenuControl::AudioSettingsMenuController;
Ref<HighScoreMenuController> MenuControl::HighScoreMenuController;
Ref<LanguageSelectionMenuController> MenuControl::LanguageSelectionMenuController;
Ref<LoginMenuController> MenuControl::LoginMenuController;
Ref<NavigationMenuController> MenuControl::NavigationMenuController;
Ref<NewPlayerMenuController> MenuControl::NewPlayerMenuController;
Ref<PasswordResetMenuController> MenuControl::PasswordResetMenuController;
Ref<PasswordSelectMenuController> MenuControl::PasswordSelectMenuController;
Ref<YesNoMenuController> MenuControl::YesNoMenuController;

namespace {

// One registered name. Fillers may arrive before the menu slot does, so an entry can exist with
// fillers alone.
struct MenuEntry {
    std::string name;
    MenuControl::MenuScenes scenes = MenuControl::MenuScenes::EveryScene;
    Ref<SuperMenu>* menu = nullptr;  // none until the menu itself is registered
    bool wellKnown = false;          // one of the manager's own, in the fixed lookup order
    std::vector<MenuControl::SlotFiller> fillers;
    // Run by Reset to empty the slots that the fillers wrote.
    std::vector<std::function<void()>> clears;
};

// Filled during static initialisation from every screen's source, so it is built on first use.
std::vector<MenuEntry>& Registry() {
    // A function-local static is built by whichever caller comes first, so a registration from
    // another source file works even if it runs before this file's own initialisers.
    static std::vector<MenuEntry> entries = [] {
        using S = MenuControl::MenuScenes;
        std::vector<MenuEntry> e;
        // Only the slot's address is stored here. Nothing is written through it before FillSlots
        // or Reset, so the slot need not be constructed yet.
        auto add = [&](const char* name, S scenes, Ref<SuperMenu>& slot) {
            e.push_back({name, scenes, &slot, true, {}, {}});
        };
        add("LanguageSelectionMenu", S::LoginScene, MenuControl::LanguageSelectionMenu);
        add("LoginMenu", S::LoginScene, MenuControl::LoginMenu);
        add("PasswordResetMenu", S::LoginScene, MenuControl::PasswordResetMenu);
        add("PasswordSelectMenu", S::PlayerCreation, MenuControl::PasswordSelectMenu);
        add("AlertMenu", S::EveryScene, MenuControl::AlertMenu);
        add("AudioSettingsMenu", S::EveryScene, MenuControl::AudioSettingsMenu);
        add("HighscoreMenu", S::EveryScene, MenuControl::HighscoreMenu);
        add("NavigationMenu", S::EveryScene, MenuControl::NavigationMenu);
        add("NewPlayerMenu", S::EveryScene, MenuControl::NewPlayerMenu);
        add("YesNoMenu", S::EveryScene, MenuControl::YesNoMenu);
        return e;
    }();
    return entries;
}

// Finds the entry or appends a blank one that is looked up in every scene. The reference lasts
// only until the next append, which may move the vector's elements, so callers use it at once and
// don't keep it.
MenuEntry& EntryFor(const std::string& name) {
    auto& r = Registry();
    for (auto& e : r)
        if (e.name == name) return e;
    r.push_back({name, MenuControl::MenuScenes::EveryScene, nullptr, false, {}, {}});
    return r.back();
}

// Lookup order: the scenes' groups in turn; in each, the well-known menus in their fixed order,
// then the screens' own menus by name.
std::vector<const MenuEntry*> LookupOrder() {
    // These pointers lead into the registry's vector, so the result must be used before anything
    // else is registered.
    std::vector<const MenuEntry*> out;
    for (auto scenes :
         {MenuControl::MenuScenes::LoginScene, MenuControl::MenuScenes::PlayerCreation,
          MenuControl::MenuScenes::EveryScene}) {
        std::vector<const MenuEntry*> own;
        for (auto& e : Registry()) {
            // Well-known entries go straight to the output in registry order, while the screens'
            // own wait to be sorted. Registration order across source files is not fixed, and
            // sorting by name makes the result independent of it.
            if (e.scenes != scenes) continue;
            (e.wellKnown ? out : own).push_back(&e);
        }
        std::sort(own.begin(), own.end(),
                  [](const MenuEntry* a, const MenuEntry* b) { return a->name < b->name; });
        out.insert(out.end(), own.begin(), own.end());
    }
    return out;
}

}  // namespace

// Works in either order with RegisterMenu, since both go through EntryFor. A name that never gets
// a menu slot still has its fillers run when a child of that name exists.
bool MenuControl::RegisterFiller(const std::string& menuName, SlotFiller fill,
                                 std::function<void()> clear) {
    auto& e = EntryFor(menuName);
    if (fill) e.fillers.push_back(std::move(fill));
    if (clear) e.clears.push_back(std::move(clear));
    return true;
}

bool MenuControl::RegisterMenu(const std::string& menuName, MenuScenes scenes,
                               Ref<SuperMenu>& menuSlot) {
    auto& e = EntryFor(menuName);
    // The well-known names already carry a slot, so registering one of them again throws as well.
    // Thrown from a namespace-scope initialiser, this ends the program at startup.
    if (e.menu) throw std::logic_error("Menu registered twice: " + menuName);
    e.scenes = scenes;
    e.menu = &menuSlot;
    return true;
}

std::vector<std::pair<std::string, std::size_t>> MenuControl::RegisteredMenus() {
    std::vector<std::pair<std::string, std::size_t>> out;
    for (auto* e : LookupOrder()) out.emplace_back(e->name, e->fillers.size());
    return out;
}

// Entries are kept because the initialisers that made them run once per process; dropping them
// would leave later scenes with nothing to fill.
void MenuControl::Reset() {
    _Instance.Reset();
    _AllMenus.clear();
    _HiddenMenus.clear();
    CurrentSpaceObject.reset();
    for (auto& e : Registry()) {
        if (e.menu) e.menu->Reset();
        for (auto& clear : e.clears) clear();
    }
}

namespace {

std::vector<Panel*> PanelsOf(SuperMenu* menu) {
    return menu->Owner().GetComponentsInChildren<Panel>();
}

// A menu's depth is that of the panel on its own object, not of panels further down. No menu or no
// such panel counts as 0.
int DepthOf(SuperMenu* menu) {
    auto* p = menu ? menu->GetComponent<Panel>() : nullptr;
    return p ? p->Depth() : 0;
}

// Switches only sprites and labels. The objects stay active, and the open flag, the stack and the
// colliders are untouched, so a hidden menu still counts as open.
void SetRendering(SuperMenu* menu, bool on) {
    for (auto* s : menu->Owner().GetComponentsInChildren<Sprite>()) s->SetEnabled(on);
    for (auto* l : menu->Owner().GetComponentsInChildren<Label>()) l->SetEnabled(on);
}

void SwitchColliders(SceneObject* root, bool on) {
    if (!root) return;
    for (auto* c : root->GetComponentsInChildren<BoxCollider>()) c->SetEnabled(on);
}

bool Contains(const std::vector<Ref<SuperMenu>>& list, SuperMenu* m) {
    return std::any_of(list.begin(), list.end(),
                       [m](const Ref<SuperMenu>& r) { return r.Get() == m; });
}

}  // namespace

// The cached Ref reads as none once its manager is destroyed, so the search runs again in the next
// scene. Callers must expect null.
MenuControl* MenuControl::Instance() {
    if (!_Instance) _Instance = SceneObject::FindComponent<MenuControl>();
    return _Instance.Get();
}

void MenuControl::OnCreate() {
    for (auto& make : MenusToInstantiate) {
        // Calling an empty std::function would throw, so an empty template is skipped, as is one
        // that builds nothing.
        SceneObject* o = make ? make() : nullptr;
        if (!o) continue;
        std::string name = o->Name();
        // FillSlots matches names exactly, so each 7-character "(Clone)" has to go:
        // "LoginMenu(Clone)" becomes "LoginMenu".
        for (auto at = name.find("(Clone)"); at != std::string::npos; at = name.find("(Clone)"))
            name.erase(at, 7);
        o->SetName(name);
        o->SetParent(OwnerPtr());
    }
    // Has to follow the loop, because the lookup searches this object's children by their final
    // names.
    FillSlots();
}

void MenuControl::FillSlots() {
    // The scene controller, created before the manager, has set the flags for this scene.
    bool login = SceneKinds::Current() == SceneKind::LoginScreen;
    bool creation = SceneKinds::Current() == SceneKind::PlayerCreation;
    // A menu skipped here, for its scene or because it is missing, leaves its slot as it was and
    // runs no fillers.
    for (const MenuEntry* e : LookupOrder()) {
        if (e->scenes == MenuScenes::LoginScene && !login) continue;
        if (e->scenes == MenuScenes::PlayerCreation && !creation) continue;
        SceneObject* child = Owner().FindChild(e->name);
        if (!child) {
            // Only the login scene's own trio is reported; any other menu is optional.
            if (e->wellKnown && e->scenes == MenuScenes::LoginScene)
                Log::Error("Missing menu: " + e->name);
            continue;
        }
        // The menu slot is set before the fillers run, so a filler may already read it.
        if (e->menu) *e->menu = child->GetComponent<SuperMenu>();
        for (auto& fill : e->fillers) fill(*child);
    }
}

// Takes a snapshot of the menus below the manager. One added later is not in the list, so the
// calls that act on all menus, and the open-menu queries, pass over it.
void MenuControl::OnStart() {
    _HiddenMenus.clear();
    _AllMenus.clear();
    for (auto* m : Owner().GetComponentsInChildren<SuperMenu>()) _AllMenus.emplace_back(m);
    _TopMenu.Reset();
    _OpenMenuStack.emplace();
    // The last menu that starts open is the top one; it is neither stacked nor counted.
    for (auto& m : _AllMenus)
        if (m && m->IsMenuOpen) _TopMenu = m;
}

void MenuControl::OnDestroy() {
    // Another manager may already have taken the slot; only the one it names may clear it.
    if (_Instance.Get() == this) _Instance.Reset();
}

// Walks from the front, the newest menu, down to the given one and takes 10 off each panel passed.
// The menu must still be in the stack, or the walk would lower every menu; callers therefore run
// this before removing it.
void MenuControl::LowerMenusAbove(SuperMenu* menu) {
    if (!_OpenMenuStack) return;
    for (auto& m : *_OpenMenuStack) {
        if (m.Get() == menu) break;
        if (!m) continue;
        for (auto* p : PanelsOf(m.Get())) p->SetDepth(p->Depth() - 10);
    }
}

// Opens a menu above the current top, or brings one already in the stack to the front. Asking for
// the top menu again does nothing.
void MenuControl::OpenMenu(const Ref<SuperMenu>& menuRef) {
    SuperMenu* menu = menuRef.Get();
    if (!menu || menu == _TopMenu.Get()) return;
    // The stack is absent until OnStart, so an earlier call makes its own.
    if (!_OpenMenuStack) _OpenMenuStack.emplace();
    auto& stack = *_OpenMenuStack;
    menu->IsMenuOpen = true;
    SuperMenu* top = _TopMenu.Get();
    int topDepth = DepthOf(top);
    auto it = std::find_if(stack.begin(), stack.end(),
                           [menu](const Ref<SuperMenu>& r) { return r.Get() == menu; });
    // A new menu goes 10 above the top one, and a panel holding a scroll view one higher, to draw
    // over its menu's other panels. Over a top at 20 that gives 30 and 31. With nothing on top,
    // the offset is added to the panel's own depth: the first menu goes from 0 to 10.
    if (it == stack.end()) {
        ++NumberOfOpenMenus;
        for (auto* p : PanelsOf(menu)) {
            if (top)
                p->SetDepth(topDepth + (p->HoldsScrollView() ? 11 : 10));
            else
                p->SetDepth(p->Depth() + 10 * NumberOfOpenMenus);
        }
    } else if (stack.size() > 1 && top) {
        // The menu takes the top's depth and those above it close the gap. With C at 30, B at 20
        // and A at 10, reopening A puts it at 30, C at 20 and B at 10.
        for (auto* p : PanelsOf(menu)) p->SetDepth(topDepth + (p->HoldsScrollView() ? 1 : 0));
        LowerMenusAbove(menu);
    }
    // Drops the old position so the menu is never listed twice, along with entries whose menu has
    // been destroyed.
    stack.remove_if([menu](const Ref<SuperMenu>& r) { return r.Get() == menu || !r; });

    // A menu with tween groups leaves its opening animation to them; otherwise the tweens on its
    // own object are played directly.
    if (auto* groups = menu->GetComponent<PlayTweenGroups>()) {
        groups->ResetTweens();
        groups->PlayForward();
    } else {
        for (auto* t : menu->Owner().GetComponents<Tween>()) t->PlayForward();
        for (auto* p : menu->Owner().GetComponents<PlayTween>()) {
            p->ResetOnPlay = true;
            p->PlayForward();
        }
    }
    _TopMenu = menu;
    // The front of the stack and _TopMenu must name the same menu after an open, as CloseMenu
    // takes the next top from the front.
    stack.emplace_front(menu);
}

// Closes a menu at any place in the stack, not just the top. With C at 30, B at 20 and A at 10,
// closing B sends it to 0, lowers C to 20 and leaves A alone.
void MenuControl::CloseMenu(const Ref<SuperMenu>& menuRef) {
    SuperMenu* menu = menuRef.Get();
    if (!menu || !menu->IsMenuOpen) return;
    for (auto* t : menu->Owner().GetComponents<Tween>()) t->PlayReverse();
    if (!_OpenMenuStack) _OpenMenuStack.emplace();
    auto& stack = *_OpenMenuStack;
    // Must be known before the removal below, as both the count and the lowering depend on it.
    bool stacked = std::any_of(stack.begin(), stack.end(),
                               [menu](const Ref<SuperMenu>& r) { return r.Get() == menu; });
    // Only opens through OpenMenu are counted; a menu open from the scene never was, so closing
    // it takes nothing off (the count would go below 0 and the next menu draw too low).
    if (stacked) --NumberOfOpenMenus;
    // Back to the base depths, 0 or 1 with a scroll view, which OpenMenu builds on when no menu is
    // on top.
    for (auto* p : PanelsOf(menu)) p->SetDepth(p->HoldsScrollView() ? 1 : 0);
    // Only the menus opened after it stand above it; a menu that was never stacked (open from
    // the scene) has none above it to lower.
    if (menu != _TopMenu.Get() && stacked) LowerMenusAbove(menu);
    menu->IsMenuOpen = false;
    stack.remove_if([menu](const Ref<SuperMenu>& r) { return r.Get() == menu || !r; });
    _TopMenu = stack.empty() ? Ref<SuperMenu>() : stack.front();
    // The last dialog gone: the menu open from the scene (the login form, say) is on top again,
    // as at the start, so its keys work again instead of nothing being on top.
    if (stack.empty())
        for (auto& m : _AllMenus)
            if (m && m->IsMenuOpen) _TopMenu = m;
}

// The open flag decides, not the stack position: an open menu lying under others is closed, not
// brought to the front.
void MenuControl::ToogleNewMenu(const Ref<SuperMenu>& menu) {
    if (!menu) return;
    if (menu->IsMenuOpen)
        CloseMenu(menu);
    else
        OpenMenu(menu);
}

// Follows the order of _AllMenus, not of opening, and includes menus open from the scene, which
// the stack does not hold.
std::vector<Ref<SuperMenu>> MenuControl::GetAllOpenMenus() {
    std::vector<Ref<SuperMenu>> out;
    for (auto& m : _AllMenus)
        if (m && m->IsMenuOpen) out.push_back(m);
    return out;
}

bool MenuControl::CheckMenuType(SuperMenu::MenuEnumerationType position) {
    return std::any_of(_AllMenus.begin(), _AllMenus.end(), [position](const Ref<SuperMenu>& m) {
        return m && m->IsMenuOpen && m->MenuType == position;
    });
}

void MenuControl::HideMenu(const Ref<SuperMenu>& menu) {
    if (!menu) return;
    SetRendering(menu.Get(), false);
    if (!Contains(_HiddenMenus, menu.Get())) _HiddenMenus.push_back(menu);
}

void MenuControl::ShowMenu(const Ref<SuperMenu>& menu) {
    if (!menu) return;
    SetRendering(menu.Get(), true);
    // Erases every match, since HideAllMenus can list a menu that HideMenu has already added.
    _HiddenMenus.erase(
        std::remove_if(_HiddenMenus.begin(), _HiddenMenus.end(),
                       [&](const Ref<SuperMenu>& r) { return r.Get() == menu.Get(); }),
        _HiddenMenus.end());
}

void MenuControl::HideAllMenus() {
    for (auto& m : _AllMenus)
        if (m) SetRendering(m.Get(), false);
    for (auto& m : _AllMenus) _HiddenMenus.push_back(m);
}

void MenuControl::ShowAllMenus() {
    for (auto& m : _AllMenus)
        if (m) SetRendering(m.Get(), true);
    _HiddenMenus.clear();
}

// Deactivates the whole objects, unlike HideAllMenus. Open flags and the stack are kept, so
// EnableAllMenus brings the menus back with the same order.
void MenuControl::DisableAllMenus() {
    for (auto& m : _AllMenus)
        if (m) m->Owner().SetActive(false);
}

void MenuControl::EnableAllMenus() {
    for (auto& m : _AllMenus)
        if (m) m->Owner().SetActive(true);
}

void MenuControl::DisableColliders(SceneObject* menu) {
    SwitchColliders(menu, false);
}
void MenuControl::EnableColliders(SceneObject* menu) {
    SwitchColliders(menu, true);
}

void MenuControl::ShowInternalComponents(const std::vector<SceneObject*>& objects) {
    for (auto* o : objects) {
        if (!o) continue;
        o->SetActive(true);
        // Only a scroll view on the listed object itself is reset, not one further down.
        if (auto* view = o->GetComponent<ScrollView>()) view->ResetPosition();
    }
}

void MenuControl::HideInternalComponents(const std::vector<SceneObject*>& objects) {
    for (auto* o : objects)
        if (o) o->SetActive(false);
}

void MenuControl::PlayAudio(const Ref<UIEventTrigger>& button) {
    AudioSource* source = button ? button->GetComponent<AudioSource>() : nullptr;
    if (!source) {
        Log::Warning("Missing event trigger or audio source");
        return;
    }
    source->Play();
}

// One icon at a time: until DeselectIcon clears the flag, further calls are ignored, so the depth
// is not raised twice.
void MenuControl::SelectIcon(const Ref<UIEventTrigger>& button) {
    if (_IconSelected) return;
    if (!button) {
        Log::Warning("SelectIcon was called without a button.");
        return;
    }
    for (auto* t : button->Owner().GetComponents<Tween>()) t->PlayForward();
    for (auto* w : button->Owner().GetComponentsInChildren<Widget>()) w->SetDepth(w->Depth() + 10);
    _IconSelected = true;
}

void MenuControl::DeselectIcon(const Ref<UIEventTrigger>& button) {
    if (!_IconSelected) return;
    if (!button) {
        // Which icon to lower is unknown; the selection stays as it is.
        Log::Warning("DeselectIcon was called without a button.");
        return;
    }
    // Holds the time at which the longest tween was started. The wait is that tween's duration
    // less the time passed since, so 0.5 seconds with none passed waits 0.5; with no tweens it is
    // 0.
    double t = Time::GameTime();
    float longest = 0;
    for (auto* tween : button->Owner().GetComponentsInChildren<Tween>()) {
        tween->PlayReverse();
        if (tween->Duration > longest) {
            longest = tween->Duration;
            t = Time::GameTime();
        }
    }
    StartRoutine(PauseForTween(Ref<SceneObject>(button->OwnerPtr()),
                               float(longest - (Time::GameTime() - t))));
    // Cleared at once, so another icon can be selected while this one is still waiting to sink.
    _IconSelected = false;
}

void MenuControl::ApplyFilter(UIEventTrigger* filterButton, Grid* menuGrid) {
    if (!filterButton || !menuGrid) return;
    // Turns on the sprites of the whole row to undo the previous choice, whose button had its
    // sprite switched off. A button without a parent stands as its own row.
    SceneObject* row =
        filterButton->Owner().Parent() ? filterButton->Owner().Parent() : filterButton->OwnerPtr();
    for (auto* s : row->GetComponentsInChildren<Sprite>()) s->SetEnabled(true);
    const std::string& filter = filterButton->Owner().Name();
    auto showAll = [&] {
        for (auto& child : menuGrid->Owner().Children()) child->SetActive(true);
    };
    if (filter.find("All") != std::string::npos) {
        showAll();
        menuGrid->Reposition();
        return;
    }
    // The chosen filter shows without its sprite.
    if (auto* own = filterButton->GetComponent<Sprite>()) own->SetEnabled(false);
    // Everything is shown first because the loop below only hides; icons removed by the previous
    // filter would otherwise stay gone.
    showAll();
    for (auto* icon : menuGrid->Owner().GetComponentsInChildren<SuperIcon>()) {
        // An icon that stands for no object belongs to no inventory type.
        bool keep = icon->InternalSpaceObject &&
                    Enumerations::ToString(icon->InternalSpaceObject->InventoryType).find(filter) !=
                        std::string::npos;
        if (!keep) icon->Owner().SetActive(false);
    }
    menuGrid->Reposition();
}

// Takes off the 10 that SelectIcon added, once the reverse tweens have had time to finish. The Ref
// is passed by value so the coroutine owns it across the wait and can tell when the icon has been
// destroyed.
Routine MenuControl::PauseForTween(Ref<SceneObject> icon, float duration) {
    co_await Seconds(duration);
    if (!icon) co_return;
    for (auto* w : icon->GetComponentsInChildren<Widget>()) w->SetDepth(w->Depth() - 10);
}

void MenuControl::AddOpenMenuEvent(UIEventTrigger* button, const Ref<SuperMenu>& menu) {
    if (!button) return;
    // The operation is bound by its text name, which must match an entry in OperationTable.
    button->Add("", Instance(), "OpenMenu", menu);
}

// The button is bound as its own argument, so each handler knows which one fired. Hovering out and
// dragging out may both fire; the second DeselectIcon finds the flag cleared and returns.
void MenuControl::AddButtonDefaultEvents(UIEventTrigger* button) {
    if (!button) return;
    Ref<UIEventTrigger> b(button);
    MenuControl* m = Instance();
    button->Add("onHoverOver", m, "SelectIcon", b);
    button->Add("onHoverOut", m, "DeselectIcon", b);
    button->Add("OnDragOut", m, "DeselectIcon", b);
    button->Add("", m, "PlayAudio", b);
}

const Operations& MenuControl::OperationTable() {
    static const Operations ops = [] {
        // Starts from the base class's table, so operations inherited from Component remain
        // available by name.
        Operations o(Component::OperationTable());
        uiargs::AddComponentOperation(o, "OpenMenu", &MenuControl::OpenMenu);
        uiargs::AddComponentOperation(o, "CloseMenu", &MenuControl::CloseMenu);
        uiargs::AddComponentOperation(o, "ToogleNewMenu", &MenuControl::ToogleNewMenu);
        uiargs::AddComponentOperation(o, "HideMenu", &MenuControl::HideMenu);
        uiargs::AddComponentOperation(o, "ShowMenu", &MenuControl::ShowMenu);
        uiargs::AddComponentOperation(o, "PlayAudio", &MenuControl::PlayAudio);
        uiargs::AddComponentOperation(o, "SelectIcon", &MenuControl::SelectIcon);
        uiargs::AddComponentOperation(o, "DeselectIcon", &MenuControl::DeselectIcon);
        o.Add("HideAllMenus", &MenuControl::HideAllMenus)
            .Add("ShowAllMenus", &MenuControl::ShowAllMenus)
            .Add("DisableAllMenus", &MenuControl::DisableAllMenus)
            .Add("EnableAllMenus", &MenuControl::EnableAllMenus);
        // Registered raw because these two accept a scene object as well as a component. A missing
        // argument becomes null, which SwitchColliders ignores.
        auto colliders = [](bool on) {
            return [on](Component& c, const std::any* a) {
                auto obj = a ? uiargs::ObjectOf(*a) : Ref<SceneObject>();
                auto& m = static_cast<MenuControl&>(c);
                on ? m.EnableColliders(obj.Get()) : m.DisableColliders(obj.Get());
            };
        };
        o.AddRaw("DisableColliders", 1, colliders(false));
        o.AddRaw("EnableColliders", 1, colliders(true));
        return o;
    }();
    return ops;
}
