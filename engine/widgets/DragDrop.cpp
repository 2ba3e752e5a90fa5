/*
 * Moves an item's elements with the pointer and settles them on release. OnDrag sums the movement
 * since OnDragStart; OnDragEnd picks a surface under the pointer, leaving out the item and its
 * descendants, and Released either reparents the item or undoes the sum.
 */
#include "engine/widgets/DragDrop.h"

#include "engine/widgets/Element.h"
#include "engine/widgets/Grid.h"

namespace engine {
namespace {
void Relayout(SceneObject* o) {
    if (o)
        if (auto* g = o->GetComponent<Grid>()) g->Reposition();
}
}  // namespace

void DragItem::OnDragStart() {
    _moved = {};
    _dragging = true;
}

void DragItem::OnDrag(Vector2 delta) {
    if (!_dragging) return;
    Element::MoveTree(Owner(), delta);
    _moved = _moved + delta;
}

void DragItem::OnDragEnd() {
    if (!_dragging) return;
    _dragging = false;
    SceneObject* surface = nullptr;
    for (auto* o : InputDispatcher::RayCastAll(InputDispatcher::PointerPosition())) {
        if (o == OwnerPtr() || o->IsDescendantOf(OwnerPtr())) continue;
        if (!surface) surface = o;
        if (o->GetComponentInParent<DragContainer>()) {
            surface = o;
            break;
        }
    }
    Released(surface);
}

void DragItem::Released(SceneObject* surface) {
    DragContainer* container = surface ? surface->GetComponentInParent<DragContainer>() : nullptr;
    // Read before SetParent changes it, so the grid the item left can be laid out again too.
    SceneObject* from = Owner().Parent();
    if (!container) {
        // Drags of {5, 0} and {3, 2} sum to {8, 2}, so moving by {-8, -2} undoes them.
        Element::MoveTree(Owner(), Vector2{} - _moved);
        Relayout(from);
        return;
    }
    SceneObject* to = container->Target();
    if (to != from) Owner().SetParent(to);
    Relayout(to);
    if (to != from) Relayout(from);
    _lastContainer = container;
    OnDropped.Run();
}

}  // namespace engine
