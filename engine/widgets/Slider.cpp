/*
 * Maps the pointer's horizontal position to a value from 0 to 1, on press and on drag alike.
 */
#include "engine/widgets/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"

namespace engine {

void Slider::SetValue(float value) {
    // NaN would pass through the clamp and differ from every value, itself included.
    if (std::isnan(value)) return;
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == _value) return;
    _value = value;
    if (IsActiveAndEnabled()) OnChange.Run();
}

void Slider::OnPress(bool pressed) {
    if (pressed) FollowPointer();
}

void Slider::OnDrag(Vector2) {
    FollowPointer();
}

void Slider::FollowPointer() {
    const Rect& r = Bounds();
    if (r.width <= 0) return;
    Vector2 p =
        Input::TouchCount() > 0 ? Input::Touches().front().position : Input::MousePosition();
    // With x 50 and width 200, a pointer at 100 gives 0.25; positions outside are clamped.
    SetValue((p.x - r.x) / r.width);
}

}  // namespace engine
