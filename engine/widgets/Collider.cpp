/*
 * Works out a collider's hit rectangle from its object's main element or position, and attaches
 * the input dispatcher when a collider is created.
 */
#include "engine/widgets/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Element.h"
#include "engine/widgets/InputDispatcher.h"

namespace engine {

void Collider::OnCreate() {
    InputDispatcher::Attach();
}

Rect Collider::AreaFor(Vector2 size, Vector2 offset) const {
    Vector2 center;
    Vector2 fallback{};
    if (auto* e = Element::MainOf(Owner())) {
        center = e->Center();
        fallback = {e->Bounds().width, e->Bounds().height};
    } else {
        auto p = Owner().Position();
        center = {p.x, p.y};
    }
    // Each axis falls back alone: size {0, 40} on a 100 x 20 element gives 100 x 40.
    Vector2 s{size.x > 0 ? size.x : fallback.x, size.y > 0 ? size.y : fallback.y};
    center = center + offset;
    return {center.x - s.x / 2, center.y - s.y / 2, s.x, s.y};
}

}  // namespace engine
