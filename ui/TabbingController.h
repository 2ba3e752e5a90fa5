#pragma once
// TabbingController: moves the keyboard focus from its object to a next or previous object on
// Tab and the arrow keys; a Shift key that is not itself bound reverses the direction.
#include <cstdint>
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

    void OnStart() override;
    void OnFrame() override;

    engine::Ref<engine::TextInput> _UIInput;
    bool _SelectedLastFrame = false;
};
