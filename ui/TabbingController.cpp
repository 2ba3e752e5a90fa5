#include "ui/TabbingController.h"

#include <algorithm>

#include "engine/widgets/InputDispatcher.h"

using namespace engine;

namespace {
bool Bound(const TabbingController::Pairs& pairs, Key key) {
    return std::any_of(pairs.begin(), pairs.end(), [key](const auto& p) { return p.first == key; });
}
}  // namespace

bool TabbingController::ValidateNavigationPairs(const Pairs& pairs) {
    return !Bound(pairs, Key::LeftShift) && !Bound(pairs, Key::RightShift);
}

void TabbingController::Chain(std::initializer_list<SceneObject*> objects) {
    std::vector<SceneObject*> ring;
    for (auto* o : objects)
        if (o) ring.push_back(o);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        auto* tab = ring[i]->GetComponent<TabbingController>();
        if (!tab) tab = ring[i]->AddComponent<TabbingController>();
        tab->NextObject = ring[(i + 1) % ring.size()];
        tab->PreviousObject = ring[(i + ring.size() - 1) % ring.size()];
    }
}

void TabbingController::OnStart() {
    // Only an unset list gets the defaults. A list that was set but is empty stays empty and binds
    // no key.
    if (!NavigationPairs)
        NavigationPairs = Pairs{{Key::Tab, KeyAction::NextObject},
                                {Key::UpArrow, KeyAction::PreviousObject},
                                {Key::DownArrow, KeyAction::NextObject}};
    _UIInput = GetComponent<TextInput>();
}

void TabbingController::OnFrame() {
    const Pairs& pairs = *NavigationPairs;
    for (auto& [k, a] : pairs)
        if (Input::GetKeyDown(k)) {
            _LeftShiftAtPress = Input::GetKey(Key::LeftShift);
            _RightShiftAtPress = Input::GetKey(Key::RightShift);
        }
    bool selectedNow = InputDispatcher::Selected() == OwnerPtr();
    if (!(_SelectedLastFrame && selectedNow)) {
        _SelectedLastFrame = selectedNow;
        return;
    }
    KeyAction action = KeyAction::None;
    // A focused text input takes Tab as a typed character; turn it back into navigation.
    if (_UIInput && _UIInput->Value().find('\t') != std::string::npos) {
        std::string v = _UIInput->Value();
        v.erase(std::remove(v.begin(), v.end(), '\t'), v.end());
        _UIInput->SetValue(v);
        for (auto& [k, a] : pairs)
            if (k == Key::Tab) action = a;
    }
    bool released = false;
    for (auto& [k, a] : pairs)
        if (Input::GetKeyUp(k)) {
            action = a;
            released = true;
        }
    auto flip = [](KeyAction a) {
        return a == KeyAction::NextObject       ? KeyAction::PreviousObject
               : a == KeyAction::PreviousObject ? KeyAction::NextObject
                                                : a;
    };
    bool left = Input::GetKey(Key::LeftShift) || _LeftShiftAtPress;
    bool right = Input::GetKey(Key::RightShift) || _RightShiftAtPress;
    if (!Bound(pairs, Key::LeftShift) && left) action = flip(action);
    if (!Bound(pairs, Key::RightShift) && right) action = flip(action);
    if (released) _LeftShiftAtPress = _RightShiftAtPress = false;
    if (action == KeyAction::None) return;
    SceneObject* target = action == KeyAction::NextObject ? NextObject.Get() : PreviousObject.Get();
    // Nowhere to go: the focus stays rather than being lost.
    if (!target) return;
    InputDispatcher::SetHovered(target);
    InputDispatcher::SetSelected(target);
    // A text input entered from the keyboard has its text selected, so typing replaces it.
    if (auto* input = target->GetComponent<TextInput>()) input->SelectAll();
}
