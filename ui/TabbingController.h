#pragma once
// TabbingController: moves the keyboard focus from its object to a next or previous object on
// Tab and the arrow keys; a Shift key that is not itself bound reverses the direction.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/widgets/TextInput.h"

class TabbingController : public engine::Component {
public:
    enum class KeyAction : std::int32_t { None = 0, NextObject = 1, PreviousObject = 2 };
    // Released key -> where the focus goes; kept in insertion order. Unset: Tab and Down go to
    // the next object, Up to the previous one.
    using Pairs = std::vector<std::pair<engine::Key, KeyAction>>;
    std::optional<Pairs> NavigationPairs;
    engine::Ref<engine::SceneObject> NextObject;
    engine::Ref<engine::SceneObject> PreviousObject;

    // True when neither Shift key is bound (Shift is kept for reversing).
    static bool ValidateNavigationPairs(const Pairs& navigationPairs);
    // Links the objects into one ring in the order given (the last's next is the first), with a
    // controller on each that has none; absent objects are left out.
    static void Chain(std::initializer_list<engine::SceneObject*> objects);

    void OnStart() override;
    void OnFrame() override;

    engine::Ref<engine::TextInput> _UIInput;
    bool _SelectedLastFrame = false;
    // Which Shift keys were held when a bound key went down: a Shift let go a moment before
    // the key itself (as fast fingers and xdotool do) still reverses its move.
    bool _LeftShiftAtPress = false, _RightShiftAtPress = false;
};
