/*
 * Tests the control that opens, closes, hides and filters menus, and the registry that fills its
 * named slots. The fixture builds small menus, and the tests follow the top menu, the count of
 * open menus and the panel depths, which rise by 10 for each place in the stack. Slots and lists
 * such as the hidden menus are static, so some tests load a second scene or call Reset to see what
 * is left of them. Most calls go straight to the control; others come through clicks, handlers and
 * a scripted input sequence.
 */
#include <stdexcept>

#include "UiFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/InputScript.h"
#include "engine/widgets/Grid.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Tween.h"
#include "scene/SceneController.h"
#include "ui/MenuControl.h"
#include "ui/SuperIcon.h"

using namespace engine;

namespace {

class MenuTest : public UiTest {
protected:
    // Set by the tests that need it while they build the scene. It points into that scene, so it
    // must not be used after another LoadScene.
    MenuControl* control = nullptr;

    // A menu under `parent`: a panel on its own object, a nested scroll-view panel, a close button.
    static SuperMenu* Menu(const std::string& name, SceneObject* parent, bool open = false) {
        auto* o = SceneObject::Create(name, parent);
        o->AddComponent<Panel>(Rect{0, 0, 1280, 720});
        auto* menu = o->AddComponent<SuperMenu>();
        // Sets only the flag and doesn't go through OpenMenu, so a menu built this way is open
        // from the start without having been stacked or counted.
        menu->IsMenuOpen = open;
        auto* fade = o->AddComponent<TweenAlpha>();
        fade->From = 0;
        fade->To = 1;
        fade->Duration = 0.25f;
        auto* list = SceneObject::Create("List", o);
        // One above the outer panel's 0. A closed menu therefore has the depths (0, 1), and the
        // list must stay one above its menu wherever the menu moves.
        list->AddComponent<Panel>()->SetDepth(1);
        list->AddComponent<ScrollView>();
        SceneObject::Create("Title", o)->AddComponent<Label>(Rect{500, 100, 200, 40}, name);
        // The same rectangle in every menu, with its centre at (640, 620), where tests click. No
        // handler is bound here; a test that wants the button to close the menu adds one.
        Button("Close", {600, 600, 80, 40}, o);
        return menu;
    }
    // A started scene holding the menu control and two closed menus, A and B.
    void LoadTwoMenus(SuperMenu*& a, SuperMenu*& b) {
        LoadScene([&] {
            auto* m = SceneObject::Create("Menus");
            control = m->AddComponent<MenuControl>();
            a = Menu("A", m);
            b = Menu("B", m);
        });
        Step();
    }
    // The depths of the menu's own panel and of its list, in that order, so one comparison covers
    // both the place in the stack and the gap between the two.
    static std::pair<int, int> Depths(SuperMenu* m) {
        return {m->GetComponent<Panel>()->Depth(),
                m->Owner().FindChild("List")->GetComponent<Panel>()->Depth()};
    }
    using D = std::pair<int, int>;
};

TEST_F(MenuTest, PanelDepthsFollowTheStackAsMenusOpenAndClose) {
    SuperMenu *a = nullptr, *b = nullptr;
    LoadTwoMenus(a, b);
    control->OpenMenu(a);
    // The first place adds 10 to both panels, (0, 1) to (10, 11), and the second place makes it
    // (20, 21).
    EXPECT_EQ(Depths(a), D(10, 11));
    control->OpenMenu(b);
    EXPECT_EQ(Depths(b), D(20, 21));
    EXPECT_EQ(control->GetTopMenu(), b);
    EXPECT_TRUE(b->IsTop());
    EXPECT_EQ(control->NumberOfOpenMenus, 2);

    // Reopening A while B is on top: A goes to B's depth, B drops by 10; the count stays.
    control->OpenMenu(a);
    EXPECT_EQ(Depths(a), D(20, 21));
    EXPECT_EQ(Depths(b), D(10, 11));
    EXPECT_EQ(control->GetTopMenu(), a);
    // The stack keeps its top menu at the front, so reopening a menu has to move its entry there
    // and not add a second one.
    EXPECT_EQ(control->_OpenMenuStack->front(), a);
    EXPECT_EQ(control->NumberOfOpenMenus, 2);

    // Opening the top menu again does nothing, not even its tween.
    Step(30);
    // The 30 frames above are 0.5 s and outlast the 0.25 s fade. If it plays after the next call,
    // that call has started it.
    auto* fade = a->GetComponent<TweenAlpha>();
    EXPECT_FALSE(fade->Playing());
    control->OpenMenu(a);
    EXPECT_FALSE(fade->Playing());

    // Closing A (on top) makes B the top menu; closing a closed menu changes nothing.
    control->CloseMenu(a);
    // The depths drop within the call itself, while the fade has only just begun to run backwards.
    EXPECT_EQ(Depths(a), D(0, 1));
    EXPECT_TRUE(fade->Playing() && !fade->Forward());
    EXPECT_EQ(control->GetTopMenu(), b);
    // A is closed already, so the count has to stay at 1 for B; a second decrement would make it
    // 0.
    control->CloseMenu(a);
    EXPECT_EQ(control->NumberOfOpenMenus, 1);
    control->CloseMenu(b);
    EXPECT_EQ(control->GetTopMenu(), nullptr);
    EXPECT_EQ(control->NumberOfOpenMenus, 0);
    EXPECT_FALSE(a->IsMenuOpen || b->IsMenuOpen);
}

TEST_F(MenuTest, ClosingAMenuBelowTheTopLowersTheMenusAboveIt) {
    SuperMenu *a = nullptr, *b = nullptr, *c = nullptr;
    LoadScene([&] {
        auto* m = SceneObject::Create("Menus");
        control = m->AddComponent<MenuControl>();
        a = Menu("A", m);
        b = Menu("B", m);
        c = Menu("C", m);
        c->MenuType = SuperMenu::MenuEnumerationType::Center;
    });
    Step();
    control->OpenMenu(a);
    control->OpenMenu(b);
    // C has this type but is still closed, so only open menus count. A and B keep the default
    // type, which is why Top is found.
    EXPECT_FALSE(MenuControl::CheckMenuType(SuperMenu::MenuEnumerationType::Center));
    EXPECT_TRUE(MenuControl::CheckMenuType(SuperMenu::MenuEnumerationType::Top));
    control->CloseMenu(a);
    EXPECT_EQ(Depths(a), D(0, 1));
    // B was at (20, 21). With A gone from below it, it moves down one place and remains the top
    // menu.
    EXPECT_EQ(Depths(b), D(10, 11));
    EXPECT_EQ(control->GetTopMenu(), b);
    // Opens a menu that is closed and closes one that is open, so the same call is made twice here
    // with opposite results. C goes on top of B, from (0, 1) to (20, 21).
    control->ToogleNewMenu(c);
    EXPECT_EQ(Depths(c), D(20, 21));
    EXPECT_TRUE(MenuControl::CheckMenuType(SuperMenu::MenuEnumerationType::Center));
    EXPECT_EQ(MenuControl::GetAllOpenMenus(), (std::vector<Ref<SuperMenu>>{b, c}));
    control->ToogleNewMenu(c);
    EXPECT_FALSE(c->IsMenuOpen);
    // A null menu is accepted by both calls and changes nothing: the count of 1 is still B's.
    control->OpenMenu(nullptr);
    control->CloseMenu(nullptr);
    EXPECT_EQ(control->NumberOfOpenMenus, 1);
}

TEST_F(MenuTest, StartRegistersActiveMenusAndTakesTheLastOpenOneAsTop) {
    SuperMenu *a = nullptr, *b = nullptr, *hidden = nullptr;
    LoadScene([&] {
        auto* m = SceneObject::Create("Menus");
        control = m->AddComponent<MenuControl>();
        a = Menu("A", m, true);
        b = Menu("B", m, true);
        hidden = Menu("Hidden", m, true);
        // Its open flag is set like the others', but an inactive menu isn't registered, so it must
        // not become the top menu although it comes last.
        hidden->Owner().SetActive(false);
    });
    Step();
    EXPECT_EQ(MenuControl::AllMenus(), (std::vector<Ref<SuperMenu>>{a, b}));
    EXPECT_EQ(control->GetTopMenu(), b);
    // The stack and the count know only menus opened through OpenMenu. Both are empty here
    // although the control already has a top menu.
    EXPECT_TRUE(control->_OpenMenuStack->empty());
    EXPECT_EQ(control->NumberOfOpenMenus, 0);
    EXPECT_EQ(MenuControl::Instance(), control);
}

TEST_F(MenuTest, ClosingAMenuOpenFromTheSceneLeavesTheCountAtZero) {
    SuperMenu *a = nullptr, *b = nullptr, *c = nullptr;
    LoadScene([&] {
        auto* m = SceneObject::Create("Menus");
        control = m->AddComponent<MenuControl>();
        a = Menu("A", m, true);
        b = Menu("B", m, true);
        c = Menu("C", m);
    });
    Step();
    // Neither menu was ever counted, so a plain decrement for each would leave the count at -2 and
    // the next opened menu at -1.
    control->CloseMenu(b);
    control->CloseMenu(a);
    EXPECT_EQ(control->NumberOfOpenMenus, 0);
    EXPECT_EQ(control->GetTopMenu(), nullptr);
    // The next menu opened over nothing still rises above the closed ones.
    control->OpenMenu(c);
    EXPECT_EQ(control->NumberOfOpenMenus, 1);
    EXPECT_EQ(Depths(c), D(10, 11));
    control->CloseMenu(c);
    EXPECT_EQ(control->NumberOfOpenMenus, 0);
}

TEST_F(MenuTest, SlotsAreFilledByNameFromTemplatesAndReadAsNoneAfterTheSceneGoes) {
    LoadScene(
        [&] {
            SceneObject::Create("Main Camera")->AddComponent<SceneController>();
            auto* m = SceneObject::Create("Menus");
            control = m->AddComponent<MenuControl>();
            // The first name carries a "(Clone)" suffix, and the slot check below expects the menu
            // to be called "LoginMenu". No template is given for the language and reset menus,
            // which have to be reported as missing.
            for (std::string name :
                 {"LoginMenu(Clone)", "AlertMenu", "YesNoMenu", "PasswordSelectMenu"})
                control->MenusToInstantiate.push_back([name] {
                    // Runs after this loop has ended, when the control makes its menus, so the
                    // name is captured by value. The object is created without a parent; the
                    // control puts it under its own object.
                    auto* o = SceneObject::Create(name);
                    o->AddComponent<SuperMenu>();
                    return o;
                });
        },
        "LoginScreen");
    EXPECT_TRUE(logs.Has(LogLevel::Error, "Missing menu: LanguageSelectionMenu"));
    EXPECT_TRUE(logs.Has(LogLevel::Error, "Missing menu: PasswordResetMenu"));
    EXPECT_FALSE(logs.HasSubstring("Missing menu: LoginMenu"));
    ASSERT_TRUE(MenuControl::LoginMenu);
    EXPECT_EQ(MenuControl::LoginMenu->Name(), "LoginMenu");
    EXPECT_EQ(MenuControl::LoginMenu->Owner().Parent(), &control->Owner());
    EXPECT_TRUE(MenuControl::AlertMenu && MenuControl::YesNoMenu);
    EXPECT_FALSE(MenuControl::PasswordSelectMenu);  // looked up in player-creation scenes only

    LoadScene([&] { SceneObject::Create("Empty"); }, "Arena");
    // This scene has no MenuControl that could refill the slots, so they must read as none once
    // the menus they pointed to are gone.
    EXPECT_FALSE(MenuControl::LoginMenu);
    EXPECT_FALSE(MenuControl::AlertMenu);
    EXPECT_EQ(MenuControl::Instance(), nullptr);

    // A player-creation scene looks up the password-select menu and not the login trio.
    logs.Clear();
    LoadScene(
        [&] {
            SceneObject::Create("Main Camera")->AddComponent<SceneController>();
            auto* m = SceneObject::Create("Menus");
            // Here the menu stands in the scene from the start instead of coming from a template,
            // and the lookup has to find it just the same.
            SceneObject::Create("PasswordSelectMenu", m)->AddComponent<SuperMenu>();
            m->AddComponent<MenuControl>();
        },
        "PasswordSelect");
    EXPECT_TRUE(MenuControl::PasswordSelectMenu);
    // The alert menu is absent from this scene as well, and that isn't reported as an error.
    EXPECT_FALSE(logs.HasSubstring("Missing menu"));
}

// Screens of this test, registered the way a screen's source registers: a menu of its own with a
// controller slot, a login-scene-only menu, and one more filler on a well-known menu.
class TestScreenController : public SuperMenu {};
// These slots are defined above the flag that registers them, because variables in one file are
// initialized from top to bottom. The registry goes on writing to them whenever a scene is loaded,
// so they have to live as long as the program.
Ref<SuperMenu> testScreenMenu, testLoginOnlyMenu;
Ref<TestScreenController> testScreenController;
int alertFills = 0;
// The initializer exists for its side effect: it registers the screens when the program starts.
// The calls are joined with &&, so one that returned false would skip those after it. The
// controller slot is registered before its menu, which the registry has to accept.
[[maybe_unused]] const bool TEST_SCREENS_REGISTERED =
    MenuControl::RegisterControllerSlot("TestScreenMenu", testScreenController) &&
    MenuControl::RegisterMenu("TestScreenMenu", MenuControl::MenuScenes::EveryScene,
                              testScreenMenu) &&
    MenuControl::RegisterMenu("ATestLoginOnlyMenu", MenuControl::MenuScenes::LoginScene,
                              testLoginOnlyMenu) &&
    MenuControl::RegisterFiller("AlertMenu", [](SceneObject&) { ++alertFills; });

// The screens' own files register their controller slots although this program refers to nothing
// in them; the lookup keeps the fixed order and puts the screens' own menus after it, by name.
TEST_F(MenuTest, RegistryHoldsEveryScreensSlotsInLookupOrder) {
    using Entry = std::pair<std::string, std::size_t>;
    // Each entry pairs a menu with the number of fillers it has. TestScreenMenu has 1 from its
    // controller slot, ATestLoginOnlyMenu has none, and AlertMenu has 2 because this file adds one
    // to the screen's own. The login-only menu stands with the other login menus, before
    // PasswordSelectMenu, and not at the end.
    std::vector<Entry> expected = {
        {"LanguageSelectionMenu", 1}, {"LoginMenu", 1},          {"PasswordResetMenu", 1},
        {"ATestLoginOnlyMenu", 0},    {"PasswordSelectMenu", 1}, {"AlertMenu", 2},
        {"AudioSettingsMenu", 1},     {"HighscoreMenu", 1},      {"NavigationMenu", 1},
        {"NewPlayerMenu", 1},         {"YesNoMenu", 1},          {"HangarMenu", 1},
        {"TestScreenMenu", 1}};
    EXPECT_EQ(MenuControl::RegisteredMenus(), expected);
    // A menu name can be registered only once; the second attempt throws instead of replacing the
    // slot.
    EXPECT_THROW(MenuControl::RegisterMenu("TestScreenMenu", MenuControl::MenuScenes::EveryScene,
                                           testScreenMenu),
                 std::logic_error);
}

TEST_F(MenuTest, RegisteredScreensFillTheirSlotsInTheirScenesOnly) {
    // The counter belongs to the whole program, and other tests that load an alert menu raise it
    // too.
    alertFills = 0;
    // Both scenes are built by the same function, so what differs between them comes from the
    // scene's name alone. The login-only menu is present in the second scene too, and its slot has
    // to stay empty there.
    auto build = [&] {
        SceneObject::Create("Main Camera")->AddComponent<SceneController>();
        auto* m = SceneObject::Create("Menus");
        for (auto* name : {"LanguageSelectionMenu", "LoginMenu", "PasswordResetMenu", "AlertMenu",
                           "ATestLoginOnlyMenu"})
            SceneObject::Create(name, m)->AddComponent<SuperMenu>();
        SceneObject::Create("TestScreenMenu", m)->AddComponent<TestScreenController>();
        m->AddComponent<MenuControl>();
    };
    LoadScene(build, "LoginScreen");
    ASSERT_TRUE(testScreenController);
    // The controller is itself the menu, so the menu slot and the controller slot have to end up
    // at the same object.
    EXPECT_EQ(testScreenMenu.Get(), testScreenController.Get());
    EXPECT_TRUE(testLoginOnlyMenu);
    EXPECT_EQ(alertFills, 1);
    // A reset empties every registered slot, the screens' own ones too, even with the scene there.
    MenuControl::Reset();
    EXPECT_FALSE(testScreenController || testScreenMenu || testLoginOnlyMenu ||
                 MenuControl::LoginMenu || MenuControl::_Instance);

    LoadScene(build, "Arena");
    EXPECT_TRUE(testScreenController);
    EXPECT_FALSE(testLoginOnlyMenu);  // the login scene's menu is gone and not looked up here
    // One more than before: the filler runs once for each scene that has the menu, and Reset
    // leaves the registration in place.
    EXPECT_EQ(alertFills, 2);
    EXPECT_FALSE(logs.HasSubstring("Missing menu"));

    // A scene without the screen's menu: no error, the slot reads as none with its scene gone.
    LoadScene([] { SceneObject::Create("Menus")->AddComponent<MenuControl>(); }, "Arena");
    EXPECT_FALSE(testScreenController);
    EXPECT_FALSE(logs.HasSubstring("Missing menu"));
}

TEST_F(MenuTest, IconSelectionRaisesOneIconAtATimeAndLowersItAfterTheReverseTween) {
    UIEventTrigger *x = nullptr, *y = nullptr;
    LoadScene([&] {
        auto* m = SceneObject::Create("Menus");
        control = m->AddComponent<MenuControl>();
        auto* menu = SceneObject::Create("Icons", m);
        menu->AddComponent<SuperMenu>();
        for (auto* name : {"X", "Y"}) {
            auto* t = Button(name, {name[0] == 'X' ? 0.f : 200.f, 0, 100, 100}, menu);
            auto* grow = t->Owner().AddComponent<TweenScale>();
            grow->To = {1.2f, 1.2f, 1};
            grow->Duration = 0.5f;
            // A child sprite with a depth of its own shows whether an icon is raised by adding 10
            // or by setting 10: it has to go from 2 to 12.
            SceneObject::Create("Glow", &t->Owner())->AddComponent<Sprite>()->SetDepth(2);
            (name[0] == 'X' ? x : y) = t;
        }
    });
    Step();
    auto depth = [](UIEventTrigger* t) { return t->GetComponent<Sprite>()->Depth(); };
    auto glow = [](UIEventTrigger* t) {
        return t->Owner().FindChild("Glow")->GetComponent<Sprite>()->Depth();
    };
    control->SelectIcon(x);
    // X is still selected, so this call is ignored and Y stays at depth 0.
    control->SelectIcon(y);
    EXPECT_EQ(depth(x), 10);
    EXPECT_EQ(glow(x), 12);
    EXPECT_EQ(depth(y), 0);
    EXPECT_TRUE(x->GetComponent<TweenScale>()->Playing());
    control->DeselectIcon(x);
    EXPECT_FALSE(control->_IconSelected);
    // 20 frames are 0.33 s of the 0.5 s tween. The 15 frames after that bring it to 0.58 s, past
    // its end, and only then may the depth fall.
    Step(20);
    EXPECT_EQ(depth(x), 10);  // the reverse tween is still running
    Step(15);
    EXPECT_EQ(depth(x), 0);
    EXPECT_EQ(glow(x), 2);

    // Through the dispatcher, with the default bindings.
    MenuControl::AddButtonDefaultEvents(x);
    MenuControl::AddButtonDefaultEvents(y);
    // Moving the pointer from Y to X deselects one and selects the other, so X may rise while Y is
    // still on its way down. Y's depth is therefore waited for and not checked at once.
    MoveTo(CenterOf(y));
    EXPECT_EQ(depth(y), 10);
    MoveTo(CenterOf(x));
    EXPECT_EQ(depth(x), 10);
    EXPECT_TRUE(RunUntil([&] { return depth(y) == 0; }, 2.0f));
    // Without an audio source the click only warns.
    Click(x);
    EXPECT_TRUE(logs.Has(LogLevel::Warning, "Missing event trigger or audio source"));
    auto* sound = x->Owner().AddComponent<AudioSource>();
    Click(x);
    // The earlier click, made without a source, isn't made up for: only this one has played a
    // sound.
    EXPECT_EQ(sound->PlayCount(), 1);
}

TEST_F(MenuTest, HidingShowingCollidersAndInternalComponents) {
    SuperMenu *a = nullptr, *b = nullptr;
    LoadTwoMenus(a, b);
    control->HideMenu(a);
    // Hiding a menu that is already hidden must not list it a second time.
    control->HideMenu(a);
    EXPECT_EQ(MenuControl::_HiddenMenus, (std::vector<Ref<SuperMenu>>{a}));
    EXPECT_FALSE(a->Owner().FindChild("Title")->GetComponent<Label>()->Enabled());
    // Hiding switches off the components and leaves the object itself active, unlike
    // DisableAllMenus further down.
    EXPECT_TRUE(a->Owner().ActiveSelf());
    control->HideAllMenus();
    // Hiding all menus adds each one without looking for an earlier entry, so A appears twice. A
    // single ShowAllMenus still empties the list.
    EXPECT_EQ(MenuControl::_HiddenMenus, (std::vector<Ref<SuperMenu>>{a, a, b}));
    control->ShowAllMenus();
    EXPECT_TRUE(MenuControl::_HiddenMenus.empty());
    EXPECT_TRUE(a->Owner().FindChild("Close")->GetComponent<Sprite>()->Enabled());
    control->HideMenu(b);
    control->ShowMenu(b);
    EXPECT_TRUE(MenuControl::_HiddenMenus.empty());

    auto* close = a->Owner().FindChild("Close")->GetComponent<UIEventTrigger>();
    close->Add("", control, "CloseMenu", Ref<SuperMenu>(a));
    control->OpenMenu(a);
    // Given the menu's object, this reaches the button below it. The click then hits nothing and
    // the menu stays open until the colliders are back.
    control->DisableColliders(&a->Owner());
    EXPECT_FALSE(close->isColliderEnabled());
    Click(close);
    EXPECT_TRUE(a->IsMenuOpen);
    control->EnableColliders(&a->Owner());
    Click(close);
    EXPECT_FALSE(a->IsMenuOpen);

    auto* list = a->Owner().FindChild("List");
    // Starts at y = 0 and is moved by the scroll that follows. Finding it at 0 again after the
    // list was hidden and shown means that the scroll position was put back to the start.
    auto* row = SceneObject::Create("Row", list)->AddComponent<Sprite>(Rect{0, 0, 10, 10});
    list->GetComponent<ScrollView>()->Scroll({0, 50});
    control->HideInternalComponents({list});
    EXPECT_FALSE(list->ActiveSelf());
    control->ShowInternalComponents({list});
    EXPECT_TRUE(list->ActiveSelf());
    EXPECT_EQ(row->Bounds().y, 0);

    control->DisableAllMenus();
    EXPECT_FALSE(a->Owner().ActiveSelf() || b->Owner().ActiveSelf());
    // Has to reach menus whose objects are inactive at this point, so looking for active ones only
    // would leave them off.
    control->EnableAllMenus();
    EXPECT_TRUE(a->Owner().ActiveSelf() && b->Owner().ActiveSelf());
}

TEST_F(MenuTest, BadMenuArgumentsAreLoggedAndNeverCrash) {
    SuperMenu* a = nullptr;
    UIEventTrigger* button = nullptr;
    Probe* probe = nullptr;
    LoadScene([&] {
        auto* m = SceneObject::Create("Menus");
        control = m->AddComponent<MenuControl>();
        a = Menu("A", m);
        button = Button("Open", {0, 650, 100, 50});
        probe = SceneObject::Create("Probe")->AddComponent<Probe>();
    });
    Step();
    button->Add("", control, "CloseMenu", std::string("A"));  // a text, not a menu
    button->Add("", control, "OpenMenu", std::string("A"));
    button->Add("", control, "OpenMenu", Ref<SuperMenu>(a));  // goes to the first OpenMenu handler
    button->Add("", probe, "Hit");
    logs.Clear();
    // One click fires the handlers in order: CloseMenu fails on its text and is logged, the first
    // OpenMenu opens A, the last has no menu and does nothing, and Hit still runs. A handler that
    // fails must not stop those after it.
    Click(button);
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Hit"});
    EXPECT_TRUE(a->IsMenuOpen);
    // Only the text argument fails; the last OpenMenu got no argument and OpenMenu(none) is quiet.
    auto errors = logs.Lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << logs.Dump();
    EXPECT_NE(errors[0].find("Failure firing event: Menus (MenuControl).CloseMenu on Open: "),
              std::string::npos);
    // Only the start of the type's name is compared, since the full name of std::string differs
    // between standard libraries.
    EXPECT_NE(errors[0].find("expects a SuperMenu, got std::"), std::string::npos) << errors[0];
    logs.Clear();

    // A menu argument whose menu is gone reads as none.
    auto* b = Menu("B", &control->Owner());
    auto* other = Button("OpenB", {200, 650, 100, 50});
    MenuControl::AddOpenMenuEvent(other, b);
    // The handler keeps its reference to the destroyed menu. The click then amounts to OpenMenu
    // with none, so A stays on top and nothing is logged as an error.
    DestroyNow(&b->Owner());
    Click(other);
    EXPECT_EQ(control->GetTopMenu(), a);
    EXPECT_TRUE(logs.Lines(LogLevel::Error).empty()) << logs.Dump();
}

TEST_F(MenuTest, ThreeMenusOpenStackAndCloseByClicks) {
    std::vector<SuperMenu*> menus;
    std::vector<UIEventTrigger*> openers;
    LoadScene([&] {
        auto* m = SceneObject::Create("Menus");
        control = m->AddComponent<MenuControl>();
        for (auto* name : {"A", "B", "C"}) menus.push_back(Menu(name, m));
        auto* hud = SceneObject::Create("Hud");
        // The openers lie at x = 0, 150 and 300, each 100 wide, so they don't overlap and every
        // click hits just one.
        for (int i = 0; i < 3; ++i)
            openers.push_back(Button("Open" + std::to_string(i), {i * 150.f, 0, 100, 50}, hud));
    });
    Step();
    // Wiring, as the screens do it on their first frame.
    for (int i = 0; i < 3; ++i) {
        MenuControl::AddOpenMenuEvent(openers[i], menus[i]);
        auto* close = menus[i]->Owner().FindChild("Close")->GetComponent<UIEventTrigger>();
        close->Add("", MenuControl::Instance(), "CloseMenu", Ref<SuperMenu>(menus[i]));
    }
    for (int i = 0; i < 3; ++i) {
        Click(openers[i]);
        EXPECT_EQ(control->GetTopMenu(), menus[i]);
    }
    EXPECT_EQ(Depths(menus[0]), D(10, 11));
    EXPECT_EQ(Depths(menus[1]), D(20, 21));
    EXPECT_EQ(Depths(menus[2]), D(30, 31));
    EXPECT_EQ(control->NumberOfOpenMenus, 3);
    // Every menu's close button lies at the same spot: the top menu's wins the ray cast.
    for (int i = 2; i >= 0; --i) {
        // The centre of the close buttons. Menus closed earlier in the loop still have a button
        // here, but at depth 0, so the open menu with the highest depth has to get the click. A
        // hit on a lower menu would leave menu i open.
        Click(Vector2{640, 620});
        EXPECT_FALSE(menus[i]->IsMenuOpen) << i;
        EXPECT_EQ(control->GetTopMenu(), i > 0 ? menus[i - 1] : nullptr);
    }
    EXPECT_EQ(control->NumberOfOpenMenus, 0);
    EXPECT_TRUE(logs.Lines(LogLevel::Error).empty()) << logs.Dump();
}

}  // namespace

namespace {

class FilterTest : public MenuTest {};

TEST_F(FilterTest, FilterButtonsKeepTheIconsOfTheirInventoryType) {
    Grid* grid = nullptr;
    std::map<std::string, UIEventTrigger*> buttons;
    std::vector<SuperIcon*> icons;
    LoadScene([&] {
        auto* m = SceneObject::Create("Menus");
        control = m->AddComponent<MenuControl>();
        auto* menu = SceneObject::Create("Inventory", m);
        menu->AddComponent<SuperMenu>();
        auto* row = SceneObject::Create("Filters", menu);
        float x = 0;
        // The filter goes by the button's name: three of them are names of inventory types, and
        // "AllButton" stands for no filter.
        for (auto* name : {"AllButton", "RocketShip", "Robot", "Spaceship"}) {
            buttons[name] = Button(name, {x, 0, 100, 40}, row);
            x += 110;
        }
        auto* g = SceneObject::Create("Grid", menu);
        grid = g->AddComponent<Grid>(Rect{0, 100, 400, 400});
        grid->CellWidth = 100;
        // Two icons share a type, Robot has one, and none is a Spaceship, so that filter has to
        // leave the grid empty. The Facility icon has no button of its own and is seen again only
        // with "AllButton".
        for (auto type :
             {Enumerations::InventoryType::RocketShip, Enumerations::InventoryType::Robot,
              Enumerations::InventoryType::RocketShip, Enumerations::InventoryType::Facility}) {
            auto* o = SceneObject::Create("Icon" + std::to_string(icons.size()), g);
            o->AddComponent<Sprite>(Rect{0, 0, 90, 90});
            auto* icon = o->AddComponent<SuperIcon>();
            icon->InternalSpaceObject.emplace();
            icon->InternalSpaceObject->InventoryType = type;
            icons.push_back(icon);
        }
        // An icon without an object has no type to compare. It is hidden by each type filter and
        // comes back with "AllButton", where it makes the fifth icon.
        SceneObject::Create("NoObject", g)->AddComponent<SuperIcon>();
    });
    Step();
    auto shown = [&] {
        std::vector<std::string> out;
        for (auto& c : grid->Owner().Children())
            if (c->ActiveSelf()) out.push_back(c->Name());
        return out;
    };
    auto spriteOn = [&](const char* name) {
        return buttons[name]->GetComponent<Sprite>()->Enabled();
    };

    control->ApplyFilter(buttons["RocketShip"], grid);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Icon0", "Icon2"}));
    // The sprite of the chosen button is switched off to mark the filter in use. Choosing another
    // one has to switch it on again, as the next step checks.
    EXPECT_FALSE(spriteOn("RocketShip"));
    // The kept icons are laid out again, side by side.
    EXPECT_EQ(icons[2]->GetComponent<Sprite>()->Bounds().x, 100);

    control->ApplyFilter(buttons["Robot"], grid);
    EXPECT_EQ(shown(), std::vector<std::string>{"Icon1"});
    EXPECT_TRUE(spriteOn("RocketShip"));
    EXPECT_FALSE(spriteOn("Robot"));

    control->ApplyFilter(buttons["Spaceship"], grid);
    EXPECT_TRUE(shown().empty());

    control->ApplyFilter(buttons["AllButton"], grid);
    EXPECT_EQ(shown().size(), 5u);
    EXPECT_TRUE(spriteOn("AllButton") && spriteOn("Spaceship"));
    // With every icon back, the fourth one returns to its own cell: index 3 times the cell width
    // of 100.
    EXPECT_EQ(icons[3]->GetComponent<Sprite>()->Bounds().x, 300);
}

}  // namespace

namespace {

TEST_F(MenuTest, AScriptedScenarioDrivesTheMenusThroughTheDispatcher) {
    SuperMenu* menu = nullptr;
    InputScript* script = nullptr;
    LoadScene([&] {
        auto* m = SceneObject::Create("Menus");
        control = m->AddComponent<MenuControl>();
        menu = Menu("A", m);
        Button("Open", {0, 0, 100, 50});
        script = SceneObject::Create("Player")->AddComponent<InputScript>();
        // Clicks the opener at its centre, then the close button, then the opener again, so the
        // menu has to end up open.
        script->Click({50, 25}).Click({640, 620}, 3).Click({50, 25}, 3);
    });
    Step();
    MenuControl::AddOpenMenuEvent(SceneObject::Find("Open")->GetComponent<UIEventTrigger>(), menu);
    menu->Owner().FindChild("Close")->GetComponent<UIEventTrigger>()->Add("", control, "CloseMenu",
                                                                          Ref<SuperMenu>(menu));
    int opened = 0;
    bool wasOpen = false;
    EXPECT_TRUE(RunUntil(
        [&] {
            // Counts only changes from closed to open. Reaching 2 therefore proves that the click
            // in the middle closed the menu, which the final state alone wouldn't show.
            if (menu->IsMenuOpen && !wasOpen) ++opened;
            wasOpen = menu->IsMenuOpen;
            return script->Finished() && opened == 2;
        },
        2.0f));
    // Two more frames, to see that nothing still pending closes the menu again after the script
    // has finished.
    Step(2);
    EXPECT_TRUE(menu->IsMenuOpen);
    EXPECT_EQ(control->NumberOfOpenMenus, 1);
}

}  // namespace
