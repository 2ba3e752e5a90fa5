/*
 * Polls touch, mouse and keyboard every frame and merges them into one held state for Key on the
 * receiver. Touch changes are sent first, as they happen; a comparison with the receiver's own
 * state then sends whatever press or release is still needed. The receiver is looked up at start,
 * and without one the firing flags are still updated.
 */
#include "ui/SendKeyOnTouch.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/Widget.h"

using namespace engine;

void SendKeyOnTouch::OnStart() {
    if (InputController) return;
    // The interface draws in screen space, so the control's rectangle is its screen rectangle.
    SceneObject* o = Owner().Parent();
    // The walk begins at the parent, so the owner itself is not searched. The nearest ancestor
    // with a controller wins, and a short hierarchy ends the walk early.
    for (int level = 0; level < 3 && o && !InputController; ++level, o = o->Parent())
        InputController = o->GetComponent<::InputController>();
}

void SendKeyOnTouch::OnFrame() {
    Widget* widget = GetComponent<Sprite>();
    if (!widget) widget = GetComponent<Widget>();
    if (!widget) {
        // Said once: the control stays dead until it gets a widget.
        if (!_reportedNoWidget) Log::Error("No UIWidget or UISprite attached.");
        _reportedNoWidget = true;
        return;
    }
    Rect area = widget->Bounds();
    auto* receiver = InputController.Get();

    if (Input::TouchSupported()) {
        bool touched = false;
        for (auto& t : Input::Touches())
            if (t.phase != TouchPhase::Ended && area.Contains(t.position)) {
                touched = true;
                break;
            }
        // Sent only on a change: a finger held over many frames gives one press here, and sliding
        // off the area releases the key just as lifting does.
        if (touched && !_TouchFiring) {
            if (receiver) receiver->InputPress(Key);
            _TouchFiring = true;
        } else if (!touched && _TouchFiring) {
            if (receiver) receiver->InputRelease(Key);
            _TouchFiring = false;
        }
    }
    // The touch count must be zero, so a mouse button reported during a touch does not hold the
    // key as well.
    _MouseFiring = area.Contains(Input::MousePosition()) && Input::TouchCount() == 0 &&
                   Input::GetMouseButton(0);
    _KeyFiring = Input::GetKey(Key);

    if (!receiver) return;
    // The three sources share one key: letting go of the mouse while the keyboard key is still
    // held sends no release.
    bool any = _TouchFiring || _MouseFiring || _KeyFiring;
    bool down = receiver->GetInput(Key);
    if (!down && any)
        receiver->InputPress(Key);
    else if (down && !any)
        receiver->InputRelease(Key);
}
