#pragma once
// Slider: a value from 0 to 1. Setting an active slider to a different value runs its change
// actions; pressing or dragging on it moves the value to the pointer.
#include "engine/widgets/Actions.h"
#include "engine/widgets/Element.h"
#include "engine/widgets/InputDispatcher.h"

namespace engine {

class Slider : public Element, public PointerReceiver {
public:
    using Element::Element;

    float Value() const { return _value; }
    void SetValue(float value);
    ActionList<Slider> OnChange;

    void OnPress(bool pressed) override;
    void OnDrag(Vector2 delta) override;

private:
    void FollowPointer();
    float _value = 0.0f;
};

}  // namespace engine
