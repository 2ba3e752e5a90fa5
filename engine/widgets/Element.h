#pragma once
// Element: a component with a rectangle in the 1280 x 720 interface space (origin top left,
// y down), so a renderer can draw it and the input dispatcher can hit it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class SceneObject;

constexpr float INTERFACE_WIDTH = 1280.0f;
constexpr float INTERFACE_HEIGHT = 720.0f;

class Element : public Component {
public:
    Element() = default;
    explicit Element(Rect bounds) : _bounds(bounds) {}

    const Rect& Bounds() const { return _bounds; }
    void SetBounds(Rect bounds) { _bounds = bounds; }
    Vector2 Center() const {
        return {_bounds.x + _bounds.width / 2, _bounds.y + _bounds.height / 2};
    }
    void MoveBy(Vector2 delta) {
        _bounds.x += delta.x;
        _bounds.y += delta.y;
    }

    // Moves every element on `object` and below it by `delta` (grids, drag-and-drop, scrolling).
    static void MoveTree(SceneObject& object, Vector2 delta);
    // The element that stands for the object: its first widget, else its first element.
    static Element* MainOf(const SceneObject& object);

private:
    Rect _bounds{};
};

}  // namespace engine
