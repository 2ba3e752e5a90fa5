/*
 * Shifts the object's elements as the pointer hovers or presses, remembering the offset already
 * applied so that repeated events do not add up.
 */
#include "engine/widgets/ButtonOffset.h"

#include "engine/widgets/Element.h"

namespace engine {

void ButtonOffset::MoveTo(Vector2 offset) {
    // Going from {1, 1} to {2, 2} moves by {1, 1}.
    Element::MoveTree(Owner(), offset - _applied);
    _applied = offset;
}

void ButtonOffset::OnHover(bool over) {
    _over = over;
    MoveTo(over ? Hover : Vector2{});
}

void ButtonOffset::OnPress(bool pressed) {
    MoveTo(pressed ? Pressed : _over ? Hover : Vector2{});
}

void ButtonOffset::OnDisable() {
    _over = false;
    if (!Owner().Destroyed()) MoveTo({});
}

}  // namespace engine
