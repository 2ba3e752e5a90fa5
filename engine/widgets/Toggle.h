#pragma once
// Toggle: a check box; a click flips it (unless FlipOnClick is off) and the change actions run
// whenever its value changes.
#include "engine/widgets/Actions.h"
#include "engine/widgets/Element.h"
#include "engine/widgets/InputDispatcher.h"

namespace engine {

class Toggle : public Element, public PointerReceiver {
public:
    using Element::Element;

    bool Value() const { return _value; }
    void SetValue(bool value);
    bool FlipOnClick = true;
    ActionList<Toggle> OnChange;

    void OnClick() override {
        if (FlipOnClick) SetValue(!_value);
    }

private:
    bool _value = false;
};

}  // namespace engine
