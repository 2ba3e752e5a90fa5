#include "UiFixture.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/Tween.h"
#include "ui/MenuControl.h"
#include "ui/PlayTweenGroups.h"
#include "ui/SendKeyOnTouch.h"
#include "ui/TabbingController.h"
#include "ui/ToggleClick.h"
#include "ui/TouchHoverController.h"

using namespace engine;

namespace {

class HelpersTest : public UiTest {};

TEST_F(HelpersTest, TabMovesTheFocusAndEachShiftCombinationPicksTheDirection) {
    struct Row {
        bool left, right;
        const char* expected;
    } rows[] = {{false, false, "Next"},
                {true, false, "Previous"},
                {false, true, "Previous"},
                {true, true, "Next"}};
    for (auto& row : rows) {
        SceneObject *field = nullptr, *next = nullptr, *previous = nullptr;
        LoadScene([&] {
            field = Button("Field", {0, 0, 100, 30})->OwnerPtr();
            next = Button("Next", {0, 40, 100, 30})->OwnerPtr();
            previous = Button("Previous", {0, 80, 100, 30})->OwnerPtr();
            auto* tab = field->AddComponent<TabbingController>();
            tab->NavigationPairs =
                TabbingController::Pairs{{Key::Tab, TabbingController::KeyAction::NextObject}};
            tab->NextObject = next;
            tab->PreviousObject = previous;
        });
        Step();
        InputDispatcher::SetSelected(field);
        Step();
        if (row.left) Input::PressKey(Key::LeftShift);
        if (row.right) Input::PressKey(Key::RightShift);
        Input::TapKey(Key::Tab);
        Step();
        ASSERT_TRUE(InputDispatcher::Selected());
        EXPECT_EQ(InputDispatcher::Selected()->Name(), row.expected) << row.left << row.right;
        EXPECT_EQ(InputDispatcher::Hovered(), InputDispatcher::Selected());
        Input::ReleaseKey(Key::LeftShift);
        Input::ReleaseKey(Key::RightShift);
        Step();
    }
    // Shift let go just before Tab (as xdotool and quick fingers do) still goes back.
    for (bool sameFrame : {true, false}) {
        SceneObject *field = nullptr, *previous = nullptr;
        LoadScene([&] {
            field = Button("Field", {0, 0, 100, 30})->OwnerPtr();
            previous = Button("Previous", {0, 80, 100, 30})->OwnerPtr();
            auto* tab = field->AddComponent<TabbingController>();
            tab->NextObject = Button("Next", {0, 40, 100, 30})->OwnerPtr();
            tab->PreviousObject = previous;
        });
        InputDispatcher::SetSelected(field);
        Step();
        Input::PressKey(Key::LeftShift);
        Input::PressKey(Key::Tab);
        if (!sameFrame) Step();
        Input::ReleaseKey(Key::LeftShift);
        Input::ReleaseKey(Key::Tab);
        Step(3);
        EXPECT_EQ(InputDispatcher::Selected(), previous) << sameFrame;
    }
    EXPECT_TRUE(TabbingController::ValidateNavigationPairs(
        {{Key::Tab, TabbingController::KeyAction::NextObject}}));
    EXPECT_FALSE(TabbingController::ValidateNavigationPairs(
        {{Key::RightShift, TabbingController::KeyAction::None}}));
}

TEST_F(HelpersTest, ATypedTabMovesOnOnceAndLeavesTheTextWithoutIt) {
    TextInput *name = nullptr, *password = nullptr;
    LoadScene([&] {
        auto* n = Button("Name", {0, 0, 200, 30});
        auto* p = Button("Password", {0, 40, 200, 30});
        name = n->Owner().AddComponent<TextInput>();
        password = p->Owner().AddComponent<TextInput>();
        auto* t1 = n->Owner().AddComponent<TabbingController>();
        auto* t2 = p->Owner().AddComponent<TabbingController>();
        // Each field names the other as both next and previous. A focus that moved twice would be
        // back where it started, so the checks below would notice a double move.
        t1->NextObject = t1->PreviousObject = p->OwnerPtr();
        t2->NextObject = t2->PreviousObject = n->OwnerPtr();
    });
    Click(Vector2{10, 10});
    EXPECT_TRUE(name->IsSelected());
    // The tab sits in the middle of the text: the "e" after it still lands in the first field,
    // which ends up with "joe", and the second field stays empty.
    Input::TypeText("jo\te");
    Input::TapKey(Key::Tab);  // the key release comes with the typed character
    Step();
    EXPECT_EQ(name->Value(), "joe");
    EXPECT_TRUE(password->IsSelected());
    // The release that moved the focus here does not move it on; the next one does.
    Step();
    EXPECT_TRUE(password->IsSelected());
    // No NavigationPairs were set in this test, so the arrow key works through the controller's
    // default pairs.
    Input::TapKey(Key::UpArrow);
    Step();
    EXPECT_TRUE(name->IsSelected())
        << (InputDispatcher::Selected() ? InputDispatcher::Selected()->Name() : "none");
    EXPECT_EQ(password->Value(), "");
}

// What a window hands over at once under load: the login sequence (click the prefilled
// name, Ctrl+A, "Ann", Tab, "pw"), then Shift+Tab back, all before a single frame.
TEST_F(HelpersTest, ABurstOfRealKeysAndTextKeepsItsOrderAcrossTheFocusMoves) {
    TextInput *email = nullptr, *name = nullptr, *password = nullptr;
    LoadScene([&] {
        email = Button("Email", {0, 0, 200, 30})->Owner().AddComponent<TextInput>();
        name = Button("Name", {0, 40, 200, 30})->Owner().AddComponent<TextInput>();
        password = Button("Password", {0, 80, 200, 30})->Owner().AddComponent<TextInput>();
        password->Masked = true;
        TabbingController::Chain({email->OwnerPtr(), name->OwnerPtr(), password->OwnerPtr()});
    });
    name->SetValue("guest");
    Step();
    auto tab = [](bool shift) {
        if (shift) Input::PressKey(Key::LeftShift);
        Input::PressKey(Key::Tab);
        Input::ReleaseKey(Key::Tab);
        if (shift) Input::ReleaseKey(Key::LeftShift);
    };
    Input::MoveMouse({10, 50});
    Input::PressMouse();
    Input::ReleaseMouse();
    Input::PressKey(Key::LeftControl);
    Input::PressKey(Key::A);
    Input::ReleaseKey(Key::A);
    Input::ReleaseKey(Key::LeftControl);
    Input::TypeText("Ann");
    tab(false);
    Input::TypeText("pw");
    tab(true);
    tab(true);
    Input::TypeText("ann@example.org");
    Step(20);
    EXPECT_EQ(name->Value(), "Ann");
    EXPECT_EQ(password->Value(), "pw");
    EXPECT_EQ(email->Value(), "ann@example.org");
    EXPECT_TRUE(email->IsSelected());
    // Tabbing into a filled input selects its text, so typing replaces it.
    tab(false);
    Input::TypeText("Bea");
    Step(6);
    EXPECT_EQ(name->Value(), "Bea");
}

// Records the key presses and releases it is sent.
class KeyReceiver : public InputController {
public:
    std::vector<std::string> events;
    bool down = false;
    void InputPress(const std::string& key) override {
        events.push_back("press " + key);
        down = true;
    }
    // Ignores which key is asked for: one flag stands for them all, which is enough for a test
    // that sends a single key.
    bool GetInput(const std::string&) override { return down; }
    void InputRelease(const std::string& key) override {
        events.push_back("release " + key);
        down = false;
    }
};

TEST_F(HelpersTest, SendKeyOnTouchPressesOnceAndReleasesWhenEverySourceLetsGo) {
    KeyReceiver* receiver = nullptr;
    LoadScene([&] {
        // The receiver sits two levels above the button, with a plain object between them, so the
        // key has to find its way up past the direct parent.
        auto* pad = SceneObject::Create("Pad");
        receiver = pad->AddComponent<KeyReceiver>();
        auto* row = SceneObject::Create("Row", pad);
        auto* button = SceneObject::Create("Jump", row);
        button->AddComponent<Sprite>(Rect{0, 0, 100, 100});
        button->AddComponent<SendKeyOnTouch>()->Key = "Space";
    });
    Input::SetTouchSupported(true);
    Step();
    Input::MoveMouse({10, 10});
    Input::PressMouse();
    Step();
    // The mouse already holds the control, so the keyboard becomes a second source for the same
    // key. It adds no second press, and letting go of the mouse sends no release while the key is
    // still down.
    Input::PressKey(Key::Space);
    Step(2);
    Input::ReleaseMouse();
    Step();
    EXPECT_EQ(receiver->events, std::vector<std::string>{"press Space"});
    Input::ReleaseKey(Key::Space);
    Step();
    EXPECT_EQ(receiver->events, (std::vector<std::string>{"press Space", "release Space"}));

    // A finger that slides off the control releases the key.
    receiver->events.clear();
    Input::SetTouch(1, {50, 50});
    Step();
    // The sprite is 100 wide, so x = 300 lies well outside it while the finger stays on the
    // screen.
    Input::SetTouch(1, {300, 50});
    Step();
    EXPECT_EQ(receiver->events, (std::vector<std::string>{"press Space", "release Space"}));

    // Without a widget the control reports it once and does nothing.
    SceneObject::Create("Bare")->AddComponent<SendKeyOnTouch>();
    // Three frames run, so a message logged on each frame would count 3 instead of 1.
    Step(3);
    EXPECT_EQ(logs.Count("No UIWidget or UISprite attached."), 1);
}

TEST_F(HelpersTest, TouchHoverFollowsTheFirstFingerOnly) {
    std::vector<std::string> hovers;
    UIEventTrigger *a = nullptr, *b = nullptr;
    Probe* probe = nullptr;
    // Set before the scene is loaded, because the controller switches itself off when it finds no
    // touch support.
    Input::SetTouchSupported(true);
    LoadScene([&] {
        a = Button("A", {0, 0, 100, 100});
        b = Button("B", {200, 0, 100, 100});
        probe = SceneObject::Create("Probe")->AddComponent<Probe>();
        SceneObject::Create("Touch")->AddComponent<TouchHoverController>();
    });
    a->Add("onHoverOver", probe, "Say", std::string("over A"));
    a->Add("onHoverOut", probe, "Say", std::string("out A"));
    b->Add("onHoverOver", probe, "Say", std::string("over B"));
    b->Add("onHoverOut", probe, "Say", std::string("out B"));
    Step();
    Input::SetTouch(4, {10, 10});
    Step();
    Input::SetTouch(9, {210, 10});  // a second finger on B
    // Finger 4 touched first and keeps the hover, though finger 9 already rests on B.
    Step(2);
    EXPECT_EQ(InputDispatcher::Hovered(), &a->Owner());
    Input::SetTouch(4, {220, 20});  // the first finger moves onto B
    Step();
    EXPECT_EQ(InputDispatcher::Hovered(), &b->Owner());
    Input::LiftTouch(4);
    Input::LiftTouch(9);
    Step(2);
    EXPECT_EQ(InputDispatcher::Hovered(), nullptr);
    // The whole sequence is compared: "over B" comes once, after "out A", so the second finger
    // caused no event of its own.
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"Say(over A)", "Say(out A)", "Say(over B)", "Say(out B)"}));
}

TEST_F(HelpersTest, TouchHoverSwitchesItselfOffWithoutATouchScreen) {
    TouchHoverController* hover = nullptr;
    LoadScene([&] { hover = SceneObject::Create("Touch")->AddComponent<TouchHoverController>(); });
    Step();
    EXPECT_FALSE(hover->Enabled());
}

TEST_F(HelpersTest, ToggleClickOnlySwitchesOn) {
    Toggle* toggle = nullptr;
    UIEventTrigger* t = nullptr;
    LoadScene([&] {
        t = Button("Option", {0, 0, 50, 50});
        toggle = t->Owner().AddComponent<Toggle>();
        t->Owner().AddComponent<ToggleClick>();
    });
    Step();
    Click(t);
    EXPECT_TRUE(toggle->Value());
    Click(t);
    EXPECT_TRUE(toggle->Value());
    toggle->SetValue(false);
    // The selection is cleared first so that selecting the same object again is a real change.
    // Selection alone, without a click, has to switch the toggle on.
    InputDispatcher::SetSelected(nullptr);
    InputDispatcher::SetSelected(&t->Owner());
    EXPECT_TRUE(toggle->Value());
}

TEST_F(HelpersTest, TweenGroupsPlayInTheirOrderEachAfterThePreviousFinished) {
    PlayTweenGroups* groups = nullptr;
    std::map<int, std::vector<TweenAlpha*>> tweens;
    std::vector<int> started;
    LoadScene([&] {
        auto* o = SceneObject::Create("Menu");
        o->AddComponent<Sprite>();
        // Group 2 holds two tweens of different length, so the group after it has to wait for the
        // longer one, 0.5 s, and not for the first to finish.
        for (auto [group, duration] :
             std::vector<std::pair<int, float>>{{0, 0.2f}, {1, 0.1f}, {2, 0.3f}, {2, 0.5f}}) {
            auto* t = o->AddComponent<TweenAlpha>();
            t->TweenGroup = group;
            t->Duration = duration;
            tweens[group].push_back(t);
        }
        groups = o->AddComponent<PlayTweenGroups>();
        // The order differs from the numeric one, so playing the groups by number would fail the
        // first check.
        groups->TweenGroupOrder = {2, 0, 1};
    });
    Step();
    // playing() and idle() aren't opposites: with one tween of group 2 finished and the other
    // running, both are false. That is why the check after 0.4 s asks about group 0 instead.
    auto playing = [&](int g) {
        return std::all_of(tweens[g].begin(), tweens[g].end(),
                           [](Tween* t) { return t->Playing(); });
    };
    auto idle = [&](int g) {
        return std::none_of(tweens[g].begin(), tweens[g].end(),
                            [](Tween* t) { return t->Playing(); });
    };
    groups->ResetTweens();
    groups->PlayForward();
    EXPECT_TRUE(groups->Tweening());
    EXPECT_TRUE(playing(2) && idle(0) && idle(1));
    Step(24);  // 0.4 s: the shorter tween of group 2 is done, the longer is not
    EXPECT_TRUE(idle(0));
    // About 0.1 s of group 2 is left here. The 1 s is only a limit on the wait, as it is for the
    // shorter groups that follow.
    EXPECT_TRUE(RunUntil([&] { return playing(0); }, 1.0f));
    EXPECT_TRUE(idle(2) && idle(1));
    EXPECT_TRUE(RunUntil([&] { return playing(1); }, 1.0f));
    EXPECT_TRUE(idle(0));
    EXPECT_TRUE(RunUntil([&] { return !groups->Tweening(); }, 1.0f));
    EXPECT_TRUE(idle(1));

    // A menu closing plays the same tweens in reverse; that starts no group.
    for (auto& [g, list] : tweens)
        for (auto* t : list) t->PlayReverse();
    // Waits until the reverse tweens have ended, since their end is the moment at which a next
    // group could wrongly be started.
    EXPECT_TRUE(RunUntil([&] { return idle(0) && idle(1) && idle(2); }, 2.0f));
    EXPECT_FALSE(groups->Tweening());
}

TEST_F(HelpersTest, OpeningAMenuWithTweenGroupsRewindsAndPlaysThem) {
    PlayTweenGroups* groups = nullptr;
    TweenAlpha* fade = nullptr;
    SuperMenu* menu = nullptr;
    MenuControl* control = nullptr;
    LoadScene([&] {
        auto* m = SceneObject::Create("Menus");
        control = m->AddComponent<MenuControl>();
        auto* o = SceneObject::Create("Menu", m);
        menu = o->AddComponent<SuperMenu>();
        o->AddComponent<Sprite>();
        fade = o->AddComponent<TweenAlpha>();
        fade->From = 0;
        fade->To = 1;
        fade->TweenGroup = 3;
        groups = o->AddComponent<PlayTweenGroups>();
        groups->TweenGroupOrder = {3};
    });
    Step();
    // Puts the fade at its end, so that a factor of 0 after OpenMenu can only come from a rewind.
    // No Step follows, so the rewind has to happen within the call.
    fade->Sample(1.0f);
    control->OpenMenu(menu);
    EXPECT_EQ(fade->Factor(), 0.0f);
    EXPECT_TRUE(fade->Playing() && groups->Tweening());
    EXPECT_TRUE(RunUntil([&] { return !groups->Tweening(); }, 2.0f));
    // Closing runs the same tween backwards instead of rewinding it.
    control->CloseMenu(menu);
    EXPECT_TRUE(fade->Playing() && !fade->Forward());
}

}  // namespace
