/*
 * Plays mouse, touch, wheel and keyboard input at a small scene and checks what the widgets make
 * of it. Input is queued first, then Step runs the frame that sees it, and the checks follow that
 * frame. Notifications land in one list shared by the recorders of a test; Take hands it over and
 * empties it, so a comparison covers what came since the last one. Other tests call a widget
 * directly and count its change or finish actions. Scenes are built inside LoadScene, and the
 * pointers kept from there are used afterwards.
 */
#include "Harness.h"
#include "engine/input/Input.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ButtonOffset.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/DragDrop.h"
#include "engine/widgets/Grid.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/PlayTween.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/Tween.h"

using namespace engine;

namespace {

// Writes every notification its object receives, as "<object>:<notification>".
class Recorder : public Component, public PointerReceiver {
public:
    explicit Recorder(std::vector<std::string>* out) : _out(out) {}
    void OnHover(bool over) override { Put(over ? "hover" : "unhover"); }
    void OnPress(bool pressed) override { Put(pressed ? "press" : "release"); }
    void OnSelect(bool selected) override { Put(selected ? "select" : "deselect"); }
    void OnClick() override { Put("click"); }
    void OnDoubleClick() override { Put("doubleclick"); }
    void OnDragStart() override { Put("dragstart"); }
    void OnDragEnd() override { Put("dragend"); }
    // The name before the colon is the object lying below, the one in brackets the object being
    // dragged, as in "Slot:dragover(Item)".
    void OnDragOver(SceneObject* d) override { Put("dragover(" + d->Name() + ")"); }
    void OnDragOut(SceneObject* d) override { Put("dragout(" + d->Name() + ")"); }
    // The distance is dropped: the lists show when a drag step came, not how far it went.
    void OnDrag(Vector2) override { Put("drag"); }

private:
    void Put(const std::string& what) { _out->push_back(Name() + ":" + what); }
    // Belongs to the fixture and is shared by the recorders of a test, so the list keeps the order
    // across objects, such as A losing the hover before B gets it.
    std::vector<std::string>* _out;
};

class WidgetsTest : public testing_support::EngineTest {
protected:
    std::vector<std::string> events;

    // A clickable object: a sprite with the given rectangle, a box collider fitting it, a recorder.
    SceneObject* Clickable(const std::string& name, Rect r, SceneObject* parent = nullptr,
                           int depth = 0) {
        auto* o = SceneObject::Create(name, parent);
        o->AddComponent<Sprite>(r)->SetDepth(depth);
        o->AddComponent<BoxCollider>();
        o->AddComponent<Recorder>(&events);
        return o;
    }
    // Moves and presses in one frame and releases in the next, so a click costs two frames. The
    // pointer stays at p afterwards.
    void Click(Vector2 p) {
        Input::MoveMouse(p);
        Input::PressMouse();
        Step();
        Input::ReleaseMouse();
        Step();
    }
    // std::exchange returns the old list and leaves an empty one, so nothing from before this call
    // can slip into the next comparison.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
};

using Events = std::vector<std::string>;

TEST_F(WidgetsTest, InputStateLastsOneFrame) {
    // Puts down one string a frame, even an empty one, so the position in seen tells the frame.
    struct Probe : Component {
        std::vector<std::string> seen;
        void OnFrame() override {
            std::string s;
            if (Input::GetKeyDown(Key::Tab)) s += "down ";
            if (Input::GetKey(Key::Tab)) s += "held ";
            if (Input::GetKeyUp(Key::Tab)) s += "up ";
            if (Input::GetKey("tab")) s += "named ";
            seen.push_back(s);
        }
    };
    Probe* p = nullptr;
    LoadScene([&] { p = SceneObject::Create("P")->AddComponent<Probe>(); });
    Input::PressKey(Key::Tab);
    Step();
    Step();
    Input::ReleaseKey(Key::Tab);
    Step();
    // A tap is a press and a release within one frame: that frame sees both edges, but the key
    // does not count as held.
    Input::TapKey(Key::Tab);
    Step();
    Step();
    // Five frames: pressed, still held, released, tapped, nothing. The edges last one frame while
    // held goes on until the release, and the lookup by the name "tab" agrees with the held state,
    // not with the edges.
    EXPECT_EQ(p->seen,
              (std::vector<std::string>{"down held named ", "held named ", "up ", "down up ", ""}));
    EXPECT_EQ(KeyFromName("KeypadEnter"), Key::KeypadEnter);
    EXPECT_FALSE(KeyFromName("NoSuchKey"));
}

TEST_F(WidgetsTest, RayCastTakesTheHighestPanelThenWidgetDepth) {
    SceneObject *low = nullptr, *high = nullptr, *top = nullptr;
    LoadScene([&] {
        auto* a = SceneObject::Create("PanelA");
        a->AddComponent<Panel>()->SetDepth(5);
        auto* b = SceneObject::Create("PanelB");
        b->AddComponent<Panel>()->SetDepth(1);
        // Depth 50 is the largest number here, yet Low loses to High at depth 0, because the panel
        // depths, 1 against 5, are compared first.
        low = Clickable("Low", {0, 0, 100, 100}, b, 50);
        high = Clickable("High", {0, 0, 100, 100}, a, 0);
        top = Clickable("Top", {50, 50, 100, 100}, a, 3);
    });
    EXPECT_EQ(InputDispatcher::RayCast({10, 10}), high);
    // All three rectangles cover (60, 60). Top and High share PanelA, so their own depths decide,
    // 3 against 0.
    EXPECT_EQ(InputDispatcher::RayCast({60, 60}), top);
    EXPECT_EQ(InputDispatcher::RayCastAll({60, 60}), (std::vector<SceneObject*>{top, high, low}));
    // The object given second is left out of the search, which then finds what lies beneath it.
    EXPECT_EQ(InputDispatcher::RayCast({10, 10}, high), low);
    high->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(InputDispatcher::RayCast({10, 10}), low);
    top->SetActive(false);
    // High is still without its collider, so with Top inactive Low is what remains here.
    EXPECT_EQ(InputDispatcher::RayCast({60, 60}), low);
    EXPECT_EQ(InputDispatcher::RayCast({500, 500}), nullptr);
}

TEST_F(WidgetsTest, MouseGivesHoverPressSelectionClickAndDoubleClick) {
    LoadScene([&] {
        Clickable("A", {0, 0, 100, 100});
        Clickable("B", {200, 0, 100, 100});
    });
    Input::MoveMouse({10, 10});
    Step();
    EXPECT_EQ(Take(), (Events{"A:hover"}));
    Input::MoveMouse({210, 10});
    Step();
    EXPECT_EQ(Take(), (Events{"A:unhover", "B:hover"}));
    Input::PressMouse();
    Step();
    Input::ReleaseMouse();
    Step();
    EXPECT_EQ(Take(), (Events{"B:press", "B:select", "B:release", "B:click"}));
    Input::PressMouse();
    Step();
    Input::ReleaseMouse();
    Step();
    // B is selected already, so the second press gives no select. The double click comes in
    // addition to the second click, and after it.
    EXPECT_EQ(Take(), (Events{"B:press", "B:release", "B:click", "B:doubleclick"}));
    // A press that is released elsewhere is no click; a press on nothing clears the selection.
    Input::PressMouse();
    Step();
    // Leaves B, which ends at y = 100, and goes far enough to start a drag.
    Input::MoveMouse({210, 300});
    Step();
    Input::ReleaseMouse();
    Step(30);
    Click({600, 600});
    // The pointer left B before the release, but the unhover comes after the drag has ended: the
    // pressed object keeps the hover while the button is down. The deselect at the end is from the
    // press on the empty place.
    EXPECT_EQ(Take(), (Events{"B:press", "B:dragstart", "B:drag", "B:release", "B:dragend",
                              "B:unhover", "B:deselect"}));
    EXPECT_EQ(InputDispatcher::Selected(), nullptr);
}

TEST_F(WidgetsTest, DraggingGivesDragOverAndOutToWhatLiesBelow) {
    LoadScene([&] {
        Clickable("Item", {0, 0, 50, 50});
        Clickable("Slot", {100, 0, 50, 50});
    });
    Input::MoveMouse({10, 10});
    Input::PressMouse();
    Step();
    // Drops what the press itself caused, so the next check sees the small move alone.
    Take();
    Input::MoveMouse({12, 11});  // below the drag threshold
    Step();
    EXPECT_EQ(Take(), Events{});
    // Past the threshold and inside Slot, whose x runs from 100 to 150: the drag starts and finds
    // Slot in the same frame.
    Input::MoveMouse({120, 10});
    Step();
    Input::MoveMouse({300, 10});
    Step();
    Input::ReleaseMouse();
    Step();
    // Item goes on getting its own drag steps while Slot hears about the object above it. No click
    // is listed, since the button came up away from Item.
    EXPECT_EQ(Take(), (Events{"Item:dragstart", "Item:drag", "Slot:dragover(Item)", "Item:drag",
                              "Slot:dragout(Item)", "Item:release", "Item:dragend"}));
}

TEST_F(WidgetsTest, TouchPressesAndClicksWithoutHover) {
    LoadScene([&] { Clickable("A", {0, 0, 100, 100}); });
    Input::SetTouch(7, {10, 10});
    Step();
    Input::SetTouch(3, {500, 500});  // a second finger does not take over the pointer
    Step();
    Input::LiftTouch(7);
    Step();
    Input::LiftTouch(3);
    Step(2);
    // No deselect is listed: had finger 3 become the pointer, its press on an empty place would
    // have cleared the selection, as it does for the mouse.
    EXPECT_EQ(Take(), (Events{"A:press", "A:select", "A:release", "A:click"}));
}

TEST_F(WidgetsTest, TextInputTakesTypingWhileSelected) {
    TextInput* input = nullptr;
    LoadScene([&] {
        auto* o = Clickable("Name", {0, 0, 200, 40});
        input = o->AddComponent<TextInput>();
        input->CharacterLimit = 4;
    });
    // Nothing is selected yet, so the text is lost; it is not kept for the field that gets
    // selected later.
    Input::TypeText("ignored");
    Step();
    EXPECT_EQ(input->Value(), "");
    Click({5, 5});
    EXPECT_TRUE(input->IsSelected());
    int changes = 0;
    auto counting = input->OnChange.Add([&] { ++changes; });
    Input::TypeText("gü");
    Step();
    Input::TypeText("est!");
    Step();
    // The limit counts characters, not bytes: "gües" is four characters but five bytes in UTF-8.
    // Of "est!" the first two still fit and the rest is cut off.
    EXPECT_EQ(input->Value(), "gües");
    Input::TapKey(Key::Backspace);
    Step();
    EXPECT_EQ(input->Value(), "güe");
    // One change for each of the two typed texts and one for the backspace, not one per character.
    EXPECT_EQ(changes, 3);
}

TEST_F(WidgetsTest, TogglesFlipOnClickAndSlidersRunChangeActionsWhileActive) {
    Toggle* toggle = nullptr;
    Slider* slider = nullptr;
    LoadScene([&] {
        toggle = Clickable("Box", {0, 0, 20, 20})->AddComponent<Toggle>();
        slider =
            Clickable("Slider", {100, 0, 200, 20})->AddComponent<Slider>(Rect{100, 0, 200, 20});
    });
    int toggled = 0, moved = 0;
    auto countToggles = toggle->OnChange.Add([&] { ++toggled; });
    auto countMoves = slider->OnChange.Add([&] { ++moved; });
    Click({5, 5});
    EXPECT_TRUE(toggle->Value());
    Click({5, 5});
    EXPECT_FALSE(toggle->Value());
    // The second click follows the first closely and still flips the box, so a double click counts
    // as two clicks here.
    EXPECT_EQ(toggled, 2);

    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    slider->SetValue(7.0f);
    EXPECT_EQ(slider->Value(), 1.0f);
    // Two changes from three calls: 0.5 is new, 0.5 again changes nothing, and 7 is cut to the
    // upper end, 1.
    EXPECT_EQ(moved, 2);
    Click({150, 10});
    // The bar starts at x = 100 and is 200 wide, so a click at 150 gives (150 - 100) / 200 = 0.25.
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
    slider->Owner().SetActive(false);
    slider->SetValue(0.75f);
    // The click made the third change. Setting an inactive slider stores the value but runs no
    // action, so the count stays at 3.
    EXPECT_EQ(moved, 3);
    EXPECT_FLOAT_EQ(slider->Value(), 0.75f);
}

TEST_F(WidgetsTest, ButtonsShowTheirSpritesAndOffsets) {
    Sprite* sprite = nullptr;
    LoadScene([&] {
        auto* o = Clickable("Play", {0, 0, 100, 40});
        sprite = o->GetComponent<Sprite>();
        sprite->SetSpriteName("play");
        auto* b = o->AddComponent<Button>();
        b->HoverSprite = "play-lit";
        auto* off = o->AddComponent<ButtonOffset>();
        off->Hover = {0, -2};
    });
    Input::MoveMouse({10, 10});
    Step();
    EXPECT_EQ(sprite->SpriteName(), "play-lit");
    EXPECT_EQ(sprite->Bounds().y, -2);
    Input::MoveMouse({500, 500});
    Step();
    // The button was given no name for its normal look; it returns to the name the sprite had, and
    // the offset is taken back as well.
    EXPECT_EQ(sprite->SpriteName(), "play");
    EXPECT_EQ(sprite->Bounds().y, 0);
}

TEST_F(WidgetsTest, TweensPlayBothWaysAndRunFinishActions) {
    TweenScale* tween = nullptr;
    PlayTween* play = nullptr;
    LoadScene([&] {
        auto* o = SceneObject::Create("Icon");
        tween = o->AddComponent<TweenScale>();
        tween->From = {1, 1, 1};
        tween->To = {2, 2, 2};
        tween->Duration = 0.5f;
        play = o->AddComponent<PlayTween>();
        play->ResetOnPlay = true;
    });
    int finished = 0, playFinished = 0;
    auto countTween = tween->OnFinished.Add([&] { ++finished; });
    auto countPlay = play->OnFinished.Add([&] { ++playFinished; });
    tween->PlayForward();
    // A step is 1/60 s, so 15 of them are 0.25 s, half the duration, and the scale is halfway from
    // 1 to 2.
    Step(15);
    EXPECT_TRUE(tween->Playing());
    EXPECT_NEAR(tween->Owner().LocalScale().x, 1.5f, 1e-3);
    // With the first 15 this makes 31 frames, one more than the 30 that fill half a second, so
    // rounding in the summed time cannot leave the tween just short.
    Step(16);
    EXPECT_FALSE(tween->Playing());
    EXPECT_EQ(tween->Owner().LocalScale().x, 2.0f);
    EXPECT_EQ(finished, 1);
    tween->PlayReverse();
    EXPECT_TRUE(RunUntil([&] { return !tween->Playing(); }));
    EXPECT_EQ(tween->Owner().LocalScale().x, 1.0f);
    // Arriving back at the start counts as finishing too.
    EXPECT_EQ(finished, 2);

    // Puts the scale at its end without playing and without running the finish action: the count
    // is 3 at the end of the test, not 4.
    tween->Sample(1.0f);
    play->PlayForward();  // reset-on-play rewinds first
    Step();
    // One frame after the rewind the scale is about 1 + 1/30. Without the rewind it would still be
    // near 2.
    EXPECT_LT(tween->Owner().LocalScale().x, 1.1f);
    EXPECT_TRUE(RunUntil([&] { return playFinished == 1; }));
    EXPECT_EQ(finished, 3);
}

TEST_F(WidgetsTest, GridsLayOutActiveChildrenAndScrollViewsReset) {
    Grid* grid = nullptr;
    ScrollView* view = nullptr;
    std::vector<Sprite*> cells;
    LoadScene([&] {
        auto* v = SceneObject::Create("View");
        v->AddComponent<Panel>();
        view = v->AddComponent<ScrollView>();
        auto* g = SceneObject::Create("Grid", v);
        grid = g->AddComponent<Grid>(Rect{100, 100, 300, 300});
        grid->CellWidth = 50;
        grid->CellHeight = 60;
        grid->MaxPerLine = 2;
        for (int i = 0; i < 4; ++i)
            cells.push_back(SceneObject::Create("C" + std::to_string(i), g)
                                ->AddComponent<Sprite>(Rect{0, 0, 40, 40}));
    });
    Step();
    // Index 3 with two per line is column 1, row 1: x = 100 + 50, y = 100 + 60. The cell size sets
    // the place, while the sprite keeps its own 40 by 40.
    EXPECT_EQ(cells[3]->Bounds(), (Rect{150, 160, 40, 40}));
    cells[0]->Owner().SetActive(false);
    grid->Reposition();
    EXPECT_EQ(cells[1]->Bounds(), (Rect{100, 100, 40, 40}));
    // Without C0 the others move up one index, so C3 is now index 2: column 0, row 1.
    EXPECT_EQ(cells[3]->Bounds(), (Rect{100, 160, 40, 40}));
    EXPECT_TRUE(view->GetComponent<Panel>()->HoldsScrollView());
    view->Scroll({30, -80});
    EXPECT_EQ(cells[1]->Bounds().y, 20);
    EXPECT_EQ(cells[1]->Bounds().x, 100);  // vertical only
    view->ResetPosition();
    EXPECT_EQ(cells[1]->Bounds(), (Rect{100, 100, 40, 40}));

    // The mouse wheel: a notch toward the player moves the content up by one step.
    Input::MoveMouse({120, 120});
    Input::Scroll({0, -1});
    Step();
    EXPECT_EQ(cells[1]->Bounds().y, 100 - view->WheelStep);
    Step();
    EXPECT_EQ(cells[1]->Bounds().y, 100 - view->WheelStep) << "a notch is seen by one frame";
}

TEST_F(WidgetsTest, DragItemsMoveIntoContainersOrGoBack) {
    SceneObject *item = nullptr, *shelf = nullptr, *home = nullptr;
    LoadScene([&] {
        home = SceneObject::Create("Home");
        home->AddComponent<DragContainer>();
        item = Clickable("Item", {0, 0, 40, 40}, home);
        item->AddComponent<DragItem>();
        shelf = Clickable("Shelf", {400, 0, 200, 200});
        shelf->AddComponent<DragContainer>();
        shelf->AddComponent<Grid>(Rect{400, 0, 200, 200});
    });
    Drag({10, 10}, {300, 300});
    EXPECT_EQ(item->Parent(), home);
    // Nothing lies at (300, 300) to take the item, so it returns to its old place as well as to
    // its old parent.
    EXPECT_EQ(item->GetComponent<Sprite>()->Bounds(), (Rect{0, 0, 40, 40}));
    Drag({10, 10}, {450, 50});
    EXPECT_EQ(item->Parent(), shelf);
    // The shelf's grid lays the item out as its first cell, at the grid's corner, not where the
    // pointer let it go.
    EXPECT_EQ(item->GetComponent<Sprite>()->Bounds(), (Rect{400, 0, 40, 40}));
}

}  // namespace

// The input is built on its own, without a scene or a selected object, and its methods are called
// directly.
TEST(TextInputSelection, TypingReplacesAWholeSelection) {
    TextInput t;
    int changes = 0;
    auto counting = t.OnChange.Add([&] { ++changes; });
    t.SelectAll();
    EXPECT_FALSE(t.AllSelected()) << "nothing to select";
    t.SetValue("old name");
    t.SelectAll();
    EXPECT_TRUE(t.AllSelected());
    t.Type("Ne");
    EXPECT_EQ(t.Value(), "Ne");
    EXPECT_FALSE(t.AllSelected());
    t.Type("w");
    EXPECT_EQ(t.Value(), "New");
    t.SelectAll();
    t.Backspace();
    EXPECT_EQ(t.Value(), "");
    t.SetValue("abc");
    t.SelectAll();
    t.SetValue("abc");  // any setting of the value ends the selection
    EXPECT_FALSE(t.AllSelected());
    t.CharacterLimit = 2;
    t.SelectAll();
    // The selected "abc" goes first and the limit is applied to what replaces it. Counted against
    // the old three characters, a limit of 2 would have left no room.
    t.Type("xyz");
    EXPECT_EQ(t.Value(), "xy");
    // The changes are "old name", "Ne", "New", the emptied field, "abc" and "xy". Setting "abc" a
    // second time ends the selection but is no change.
    EXPECT_EQ(changes, 6);
}
