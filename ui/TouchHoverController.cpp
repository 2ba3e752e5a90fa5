/*
 * Follows one finger across frames and reports what lies under it to the dispatcher as the hovered
 * object. Each frame drops ended touches, finds the tracked finger, casts a ray at its position
 * and changes the hover only when a different trigger is hit or nothing is. The finger id and the
 * remembered trigger carry the state between frames; an id of -1 means no finger is tracked.
 */
#include "ui/TouchHoverController.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/widgets/InputDispatcher.h"

using namespace engine;

void TouchHoverController::OnStart() {
    if (!Input::TouchSupported()) SetEnabled(false);
}

void TouchHoverController::OnFrame() {
    // A finger that lifted this frame is gone already.
    std::vector<const Touch*> touches;
    for (auto& t : Input::Touches())
        if (t.phase != TouchPhase::Ended) touches.push_back(&t);

    auto clear = [] {
        InputDispatcher::SetSelected(nullptr);
        InputDispatcher::SetHovered(nullptr);
    };
    if (touches.empty()) {
        if (_LastHoveredOver) clear();
        _LastFingerId = -1;
        _LastHoveredOver.Reset();
        return;
    }
    const Touch* tracked = nullptr;
    for (auto* t : touches) {
        if (_LastFingerId < 0) _LastFingerId = t->fingerId;
        if (t->fingerId == _LastFingerId) {
            tracked = t;
            break;
        }
    }
    // The tracked finger is gone but others remain. The next frame adopts the first of them, and
    // the hover stays as it is until then.
    if (!tracked) {
        _LastFingerId = -1;
        return;
    }
    SceneObject* hit = InputDispatcher::RayCast(tracked->position);
    if (hit) {
        // A hit object without a trigger leaves the current hover alone; only a ray that hits
        // nothing clears it.
        auto* trigger = hit->GetComponent<UIEventTrigger>();
        if (trigger && trigger != _LastHoveredOver.Get()) {
            InputDispatcher::SetSelected(nullptr);
            InputDispatcher::SetHovered(hit);
            _LastHoveredOver = trigger;
        }
    } else {
        if (_LastHoveredOver) clear();
        _LastHoveredOver.Reset();
    }
}
