#include "engine/widgets/ScrollView.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"

namespace engine {

void ScrollView::Scroll(Vector2 delta) {
    if (!Horizontal) delta.x = 0;
    if (!Vertical) delta.y = 0;
    if (delta == Vector2{}) return;
    _offset = _offset + delta;
    // The content is what hangs below the view's object; the view's own frame stays put.
    for (auto& child : Owner().Children()) Element::MoveTree(*child, delta);
}

void ScrollView::OnFrame() {
    Vector2 wheel = Input::ScrollDelta();
    if (wheel == Vector2{}) return;
    if (auto* area = Element::MainOf(Owner()); area && area->Bounds().width > 0 &&
                                               area->Bounds().height > 0 &&
                                               !area->Bounds().Contains(Input::MousePosition()))
        return;
    // The wheel turned away from the player shows what lies above: the content moves down.
    Scroll({-wheel.x * WheelStep, wheel.y * WheelStep});
}

void ScrollView::ResetPosition() {
    Vector2 back = Vector2{} - _offset;
    for (auto& child : Owner().Children()) Element::MoveTree(*child, back);
    _offset = {};
}

void DragScrollArea::OnDrag(Vector2 delta) {
    if (auto* view = Owner().GetComponentInParent<ScrollView>()) view->Scroll(delta);
}

}  // namespace engine
