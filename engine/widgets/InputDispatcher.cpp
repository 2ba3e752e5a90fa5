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
    int finger = -1;
    Vector2 pressPos{}, lastPos{}, lastClickPos{};
    double pressTime = -1, lastClickTime = -1;  // real times of the presses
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

namespace {

// The frame's keys and text, in order, to the text input that has the keyboard focus.
void KeysToSelectedInput() {
    auto selectedInput = []() -> TextInput* {
        auto* sel = S().selected.Get();
        auto* input = sel ? sel->GetComponent<TextInput>() : nullptr;
        return input && input->IsActiveAndEnabled() ? input : nullptr;
    };
    Ref<TextInput> input(selectedInput());
    if (!input) return;
    for (const KeyEvent& e : Input::KeyEvents()) {
        if (e.kind == KeyEvent::Kind::Text) {
            // Text that comes with a shortcut (Ctrl+A on some systems) is the shortcut's.
            if (!(e.control && !e.alt)) input->Type(e.text);
        } else {
            input->TakeKey(e);
        }
        // An edit's change actions may have moved the focus or ended the input.
        if (!input || selectedInput() != input.Get()) break;
    }
}

// The pointer of this frame: the first finger on a touch screen, else the mouse.
struct Pointer {
    bool down = false, up = false, held = false, moved = false, touch = false;
    Vector2 pos{}, delta{};
};

Pointer ReadPointer() {
    auto& s = S();
    Pointer p;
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
        p.touch = true;
        p.pos = t->position;
        p.down = t->phase == TouchPhase::Began || s.finger != t->fingerId;
        p.up = t->phase == TouchPhase::Ended;
        p.held = !p.up;
        p.moved = t->phase == TouchPhase::Moved;
        s.finger = p.up ? -1 : t->fingerId;
    } else {
        if (s.finger >= 0 && s.pressed) p.up = true;  // the tracked finger vanished
        s.finger = -1;
        p.pos = p.up && s.pressedByTouch ? s.lastPos : Input::MousePosition();
        if (!p.up) {
            p.down = Input::GetMouseButtonDown(0);
            p.up = Input::GetMouseButtonUp(0);
            p.held = Input::GetMouseButton(0);
            p.moved = Input::MouseMoved();
        }
    }
    p.delta = p.pos - s.lastPos;
    s.lastPos = p.pos;
    return p;
}

// The mouse moving with no button held moves the hover. Touch gives no hover.
void HoverWhileFree(const Pointer& p, SceneObject* hit) {
    if (!p.touch && !S().pressed && !p.down && p.moved) InputDispatcher::SetHovered(hit);
}

// A press: the object under the pointer is pressed and takes the keyboard focus.
void PressDown(const Pointer& p, SceneObject* hit) {
    auto& s = S();
    if (!p.down) return;
    s.pressed = hit;
    s.pressedByTouch = p.touch;
    s.pressPos = p.pos;
    s.pressTime = p.touch ? Time::RealTime() : Input::MouseDownTime(0);
    s.dragging = false;
    s.dragOver.Reset();
    if (hit) InputDispatcher::SendPress(hit, true);
    InputDispatcher::SetSelected(hit);
}

// Held and moved past the threshold: the pressed object is dragged over what lies below it.
void DragWhileHeld(const Pointer& p) {
    auto& s = S();
    if (!(p.held && p.moved && s.pressed)) return;
    SceneObject* pressed = s.pressed.Get();
    Vector2 delta = p.delta;
    if (!s.dragging && (p.pos - s.pressPos).Magnitude() >= InputDispatcher::DRAG_THRESHOLD) {
        s.dragging = true;
        InputDispatcher::SendDragStart(pressed);
        delta = p.pos - s.pressPos;
    }
    if (!s.dragging || !s.pressed) return;
    InputDispatcher::SendDrag(pressed, delta);
    SceneObject* over = InputDispatcher::RayCast(p.pos, pressed);
    if (over != s.dragOver.Get()) {
        if (auto* old = s.dragOver.Get()) InputDispatcher::SendDragOut(old, pressed);
        s.dragOver = over;
        if (over) InputDispatcher::SendDragOver(over, pressed);
    }
}

// A release: the end of a drag, or a click (and a double click) on what was pressed.
void ReleaseUp(const Pointer& p, SceneObject* hit) {
    auto& s = S();
    if (!p.up) return;
    if (auto* pressed = s.pressed.Get()) {
        InputDispatcher::SendPress(pressed, false);
        if (s.dragging) {
            if (auto* over = s.dragOver.Get()) InputDispatcher::SendDragOut(over, pressed);
            InputDispatcher::SendDragEnd(pressed);
        } else if (hit == pressed) {
            InputDispatcher::SendClick(pressed);
            // The second click of a double click comes soon and lands where the first did.
            if (s.lastClick.Get() == pressed &&
                s.pressTime - s.lastClickTime <= InputDispatcher::DOUBLE_CLICK_SECONDS &&
                (s.pressPos - s.lastClickPos).Magnitude() < InputDispatcher::DRAG_THRESHOLD) {
                InputDispatcher::SendDoubleClick(pressed);
                s.lastClick.Reset();
            } else {
                s.lastClick = pressed;
                s.lastClickTime = s.pressTime;
                s.lastClickPos = s.pressPos;
            }
        }
    }
    s.pressed.Reset();
    s.dragOver.Reset();
    s.dragging = false;
    if (!p.touch) InputDispatcher::SetHovered(InputDispatcher::RayCast(p.pos));
}

}  // namespace

void InputDispatcher::Process() {
    KeysToSelectedInput();
    Pointer p = ReadPointer();
    if (!(p.down || p.up || p.moved)) return;
    SceneObject* hit = RayCast(p.pos);
    HoverWhileFree(p, hit);
    PressDown(p, hit);
    DragWhileHeld(p);
    ReleaseUp(p, hit);
}

// Drops the state without notifying: a hovered or selected object gets no hover-out or
// deselection.
void InputDispatcher::Reset() {
    S() = State{};
}

}  // namespace engine
