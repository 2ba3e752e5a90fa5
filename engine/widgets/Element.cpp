/*
 * Moves a whole object tree by shifting each element's own rectangle, and picks the element that
 * represents an object.
 */
#include "engine/widgets/Element.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Widget.h"

namespace engine {

void Element::MoveTree(SceneObject& object, Vector2 delta) {
    // Bounds are absolute, so children do not follow their parent by themselves.
    for (auto* e : object.GetComponentsInChildren<Element>(true)) e->MoveBy(delta);
}

Element* Element::MainOf(const SceneObject& object) {
    if (auto* w = object.GetComponent<Widget>()) return w;
    return object.GetComponent<Element>();
}

}  // namespace engine
