/*
 * Turns raw input into notifications once per frame. Process feeds typed text to the selected text
 * input, settles on a single pointer position with its down, held, up and moved flags, ray casts
 * it, and then handles press, drag and release in that order. What must last between frames sits
 * in one static State, which the accessors read. The Send functions go through Deliver, whose
 * handlers may destroy objects or call back in here, so objects are kept as Ref and looked up
 * again after handlers have run.
 */
#include "engine/widgets/InputDispatcher.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/widgets/Clipboard.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Widget.h"

namespace engine {
namespace {

struct State {
    Ref<SceneObject> hovered, selected, pressed, dragOver, lastClick;
    bool dragging = false;
    bool pressedByTouch = false;
    // The finger acting as the pointer, or -1 while none is tracked.
    int finger = -1;
    Vector2 pressPos{}, lastPos{};
    // Has meaning only while lastClick is set.
    double lastClickTime = -1;
};
State& S() {
    static State s;
    return s;
}
// The per-frame dispatch, kept apart from the state so that Reset leaves it in place.
EngineHook& Hook() {
    static EngineHook hook;
    return hook;
}

// Works on a snapshot of the components, because a handler may add or remove some while the loop
// runs. Each one is looked up and tested again just before its turn, so a component disabled by an
// earlier handler is skipped. A standard exception is logged and the remaining components still
// get the notification.
template <class Fn>
void Deliver(SceneObject* object, Fn&& fn) {
    if (!object || !object->IsAlive() || object->Destroyed() || !object->ActiveInHierarchy())
        return;
    std::vector<Ref<Component>> targets;
    for (auto& c : object->Components()) targets.emplace_back(c.get());
    for (auto& r : targets) {
        Component* c = r.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        if (auto* p = dynamic_cast<PointerReceiver*>(c)) {
            try {
                fn(*p);
            } catch (const std::exception& e) {
                Log::Error(fmt::format("A pointer notification to {} failed: {}", object->Name(),
                                       e.what()));
            }
        }
    }
}

}  // namespace

void InputDispatcher::Attach() {
    // A new engine starts from a clean state.
    if (Hook().Attach(FramePhase::BeforeFrame, [] { InputDispatcher::Process(); })) Reset();
}

SceneObject* InputDispatcher::Hovered() {
    return S().hovered.Get();
}
SceneObject* InputDispatcher::Selected() {
    return S().selected.Get();
}
SceneObject* InputDispatcher::Pressed() {
    return S().pressed.Get();
}
bool InputDispatcher::Dragging() {
    // The flag alone could outlast a dragged object that is destroyed before the release, hence
    // the second test.
    return S().dragging && S().pressed;
}
Vector2 InputDispatcher::PointerPosition() {
    return S().lastPos;
}

// The new object is stored before either notification goes out, so a handler that asks for Hovered
// already reads the new one. Setting the same object again sends nothing, and null just ends the
// hover.
void InputDispatcher::SetHovered(SceneObject* object) {
    Attach();
    auto& s = S();
    SceneObject* old = s.hovered.Get();
    if (old == object) return;
    s.hovered = object;
    if (old) SendHover(old, false);
    if (object) SendHover(object, true);
}

void InputDispatcher::SetSelected(SceneObject* object) {
    Attach();
    auto& s = S();
    SceneObject* old = s.selected.Get();
    if (old == object) return;
    s.selected = object;
    if (old) SendSelect(old, false);
    if (object) SendSelect(object, true);
}

std::pair<int, int> InputDispatcher::DepthOf(const SceneObject& object) {
    int panel = 0, widget = 0;
    if (auto* p = object.GetComponentInParent<Panel>(true)) panel = p->Depth();
    // Lets the first widget replace the starting 0 even with a negative depth: widgets at -5 and
    // -3 give -3, not 0. An object with no panel above it or no widget keeps 0 for that part.
    bool any = false;
    for (auto* w : object.GetComponents<Widget>())
        if (!any || w->Depth() > widget) {
            widget = w->Depth();
            any = true;
        }
    return {panel, widget};
}

std::vector<SceneObject*> InputDispatcher::RayCastAll(Vector2 point) {
    struct Hit {
        std::tuple<int, int, int> key;
        SceneObject* object;
    };
    // Keys compare part by part, so the panel outranks the widget: (1, 0, 7) comes before (0, 9,
    // 12). An object with several colliders under the point is listed once, with the order number
    // of the first that matched.
    std::vector<Hit> hits;
    int order = 0;
    for (auto* c : SceneObject::FindComponents<Collider>()) {
        ++order;
        if (!c->IsActiveAndEnabled() || !c->ScreenRect().Contains(point)) continue;
        auto [panel, widget] = DepthOf(c->Owner());
        SceneObject* o = c->OwnerPtr();
        if (std::any_of(hits.begin(), hits.end(), [o](const Hit& h) { return h.object == o; }))
            continue;
        // Later in the hierarchy draws later, so it wins a tie.
        hits.push_back({{panel, widget, order}, o});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.key > b.key; });
    std::vector<SceneObject*> out;
    for (auto& h : hits) out.push_back(h.object);
    return out;
}

SceneObject* InputDispatcher::RayCast(Vector2 point, const SceneObject* ignore) {
    for (auto* o : RayCastAll(point))
        if (!ignore || (o != ignore && !o->IsDescendantOf(ignore))) return o;
    return nullptr;
}

void InputDispatcher::SendHover(SceneObject* o, bool over) {
    Deliver(o, [&](PointerReceiver& r) { r.OnHover(over); });
}
void InputDispatcher::SendPress(SceneObject* o, bool p) {
    Deliver(o, [&](PointerReceiver& r) { r.OnPress(p); });
}
void InputDispatcher::SendSelect(SceneObject* o, bool s) {
    Deliver(o, [&](PointerReceiver& r) { r.OnSelect(s); });
}
void InputDispatcher::SendClick(SceneObject* o) {
    Deliver(o, [](PointerReceiver& r) { r.OnClick(); });
}
void InputDispatcher::SendDoubleClick(SceneObject* o) {
    Deliver(o, [](PointerReceiver& r) { r.OnDoubleClick(); });
}
void InputDispatcher::SendDragStart(SceneObject* o) {
    Deliver(o, [](PointerReceiver& r) { r.OnDragStart(); });
}
void InputDispatcher::SendDragEnd(SceneObject* o) {
    Deliver(o, [](PointerReceiver& r) { r.OnDragEnd(); });
}
void InputDispatcher::SendDragOver(SceneObject* o, SceneObject* d) {
    Deliver(o, [&](PointerReceiver& r) { r.OnDragOver(d); });
}
void InputDispatcher::SendDragOut(SceneObject* o, SceneObject* d) {
    Deliver(o, [&](PointerReceiver& r) { r.OnDragOut(d); });
}
void InputDispatcher::SendDrag(SceneObject* o, Vector2 delta) {
    Deliver(o, [&](PointerReceiver& r) { r.OnDrag(delta); });
}

void InputDispatcher::Process() {
    auto& s = S();

    // Typed characters go to the text input that has the keyboard focus.
    if (auto* sel = s.selected.Get())
        if (auto* input = sel->GetComponent<TextInput>(); input && input->IsActiveAndEnabled()) {
            // Text typed in this frame goes in before a Backspace of the same frame is applied.
            if (!Input::TypedText().empty()) input->Type(Input::TypedText());
            if (Input::GetKeyDown(Key::Backspace)) input->Backspace();
            bool control = Input::GetKey(Key::LeftControl) || Input::GetKey(Key::RightControl);
            if (control && Input::GetKeyDown(Key::V)) Clipboard::Paste(*input);
        }

    // The pointer: the first finger on a touch screen, else the mouse. Touch gives no hover.
    bool down = false, up = false, held = false, moved = false, touch = false;
    Vector2 pos{};
    const auto& touches = Input::Touches();
    const Touch* t = nullptr;
    for (auto& x : touches)
        if (x.fingerId == s.finger) t = &x;
    // A finger becomes the pointer only as it comes down; one already resting is not a press.
    if (!t && !s.pressed)
        for (auto& x : touches)
            if (x.cameDown) {
                t = &x;
                break;
            }
    if (t) {
        touch = true;
        pos = t->position;
        // A newly adopted finger counts as down even if its phase has already moved past Began,
        // since s.finger still differs from its id. A tap that begins and ends within one frame
        // therefore sets both down and up, and gives a full press and release below.
        down = t->phase == TouchPhase::Began || s.finger != t->fingerId;
        up = t->phase == TouchPhase::Ended;
        held = !up;
        moved = t->phase == TouchPhase::Moved;
        s.finger = up ? -1 : t->fingerId;
    } else {
        if (s.finger >= 0 && s.pressed) up = true;  // the tracked finger vanished
        s.finger = -1;
        // A vanished finger is released where it was last seen; the mouse position has no relation
        // to it and could turn the release into a miss.
        pos = up && s.pressedByTouch ? s.lastPos : Input::MousePosition();
        if (!up) {
            down = Input::GetMouseButtonDown(0);
            up = Input::GetMouseButtonUp(0);
            held = Input::GetMouseButton(0);
            moved = Input::MouseMoved();
        }
    }
    // Updated before the early return below, so that the next delta starts from this frame's
    // position.
    Vector2 delta = pos - s.lastPos;
    s.lastPos = pos;
    if (!(down || up || moved)) return;

    SceneObject* hit = RayCast(pos);
    // Hover stays frozen while something is pressed; the release at the end brings it up to date.
    if (!touch && !s.pressed && !down && moved) SetHovered(hit);

    if (down) {
        s.pressed = hit;
        s.pressedByTouch = touch;
        s.pressPos = pos;
        s.dragging = false;
        s.dragOver.Reset();
        if (hit) SendPress(hit, true);
        // A press on empty space has a null hit and so clears the selection.
        SetSelected(hit);
    }

    if (held && moved && s.pressed) {
        SceneObject* p = s.pressed.Get();
        // The distance is measured from the press point, and the first delta makes up for the
        // movement held back until then. Pressed at x 100, a move to 103 sends nothing; a move on
        // to 106 starts the drag with a delta of 6, not 3.
        if (!s.dragging && (pos - s.pressPos).Magnitude() >= DRAG_THRESHOLD) {
            s.dragging = true;
            SendDragStart(p);
            delta = pos - s.pressPos;
        }
        // The drag-start handler may have destroyed the object or reset the state, so both are
        // tested again.
        if (s.dragging && s.pressed) {
            SendDrag(p, delta);
            // The dragged object lies under the pointer itself, so it and its descendants are
            // ignored to find the drop target beneath.
            SceneObject* over = RayCast(pos, p);
            if (over != s.dragOver.Get()) {
                if (auto* old = s.dragOver.Get()) SendDragOut(old, p);
                s.dragOver = over;
                if (over) SendDragOver(over, p);
            }
        }
    }

    // A drag ends with drag-out and drag-end and gives no click. Without a drag, the click needs
    // the release to land on the pressed object.
    if (up) {
        if (auto* p = s.pressed.Get()) {
            SendPress(p, false);
            if (s.dragging) {
                if (auto* over = s.dragOver.Get()) SendDragOut(over, p);
                SendDragEnd(p);
            } else if (hit == p) {
                SendClick(p);
                double now = Time::RealTime();
                // The second click sends OnClick and then OnDoubleClick. Forgetting the click
                // afterwards keeps a third one from pairing with it: clicks at 1.0, 1.2 and 1.4
                // seconds give one double click, at 1.2.
                if (s.lastClick.Get() == p && now - s.lastClickTime <= DOUBLE_CLICK_SECONDS) {
                    SendDoubleClick(p);
                    s.lastClick.Reset();
                } else {
                    s.lastClick = p;
                    s.lastClickTime = now;
                }
            }
        }
        // Cleared even when the pressed object is already gone, or the next press would start from
        // stale drag state.
        s.pressed.Reset();
        s.dragOver.Reset();
        s.dragging = false;
        if (!touch) SetHovered(RayCast(pos));
    }
}

// Drops the state without notifying: a hovered or selected object gets no hover-out or
// deselection.
void InputDispatcher::Reset() {
    S() = State{};
}

}  // namespace engine
