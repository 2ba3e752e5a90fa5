#pragma once
// Colliders: the areas the input dispatcher's screen ray hits. A box collider is the 3D kind,
// a flat collider the 2D kind; both hit only while enabled on an active object.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Collider : public Component {
public:
    // The hit area in interface space: centred on the object's main element (else on the
    // object's position), as large as the size, or as the element where the size is zero.
    virtual Rect ScreenRect() const = 0;
    void OnCreate() override;

protected:
    Rect AreaFor(Vector2 size, Vector2 offset) const;
};

class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(Vector3 size) : Size(size) {}
    Vector3 Size{};
    Vector3 Center{};
    Rect ScreenRect() const override { return AreaFor({Size.x, Size.y}, {Center.x, Center.y}); }
};

class FlatCollider : public Collider {
public:
    FlatCollider() = default;
    explicit FlatCollider(Vector2 size) : Size(size) {}
    Vector2 Size{};
    Vector2 Offset{};
    Rect ScreenRect() const override { return AreaFor(Size, Offset); }
};

}  // namespace engine
