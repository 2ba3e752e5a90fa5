#pragma once
// The input dispatcher: each frame it turns the engine's input into pointer and selection
// notifications for the object under the pointer (a screen ray over collider rectangles, the
// highest depth first), and keeps the hovered and the keyboard-selected object.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {

// Components that want notifications derive from this as well as from Component. Only enabled
// components on active objects receive them.
class PointerReceiver {
public:
    virtual ~PointerReceiver() = default;
    virtual void OnHover(bool over) {}
    virtual void OnPress(bool pressed) {}
    virtual void OnSelect(bool selected) {}
    virtual void OnClick() {}
    virtual void OnDoubleClick() {}
    virtual void OnDragStart() {}
    virtual void OnDragEnd() {}
    virtual void OnDragOver(SceneObject* dragged) {}
    virtual void OnDragOut(SceneObject* dragged) {}
    virtual void OnDrag(Vector2 delta) {}
};

class InputDispatcher {
public:
    // Hooks the per-frame dispatch into the current engine (once per engine).
    static void Attach();

    static SceneObject* Hovered();
    // Moves the hover: the old object gets hover-out, then the new one hover-over.
    static void SetHovered(SceneObject* object);
    static SceneObject* Selected();
    // Moves the keyboard selection: deselection to the old object, then selection to the new.
    static void SetSelected(SceneObject* object);
    static SceneObject* Pressed();
    static bool Dragging();
    // Where the pointer (mouse or tracked finger) was at the last dispatch.
    static Vector2 PointerPosition();

    // Objects whose enabled collider contains the point, the top one first.
    static std::vector<SceneObject*> RayCastAll(Vector2 point);
    // The top object under the point, skipping `ignore` and everything below it.
    static SceneObject* RayCast(Vector2 point, const SceneObject* ignore = nullptr);
    // The drawing depth of an object: its panel's depth, then its own widget depth.
    static std::pair<int, int> DepthOf(const SceneObject& object);

    // Deliveries, for the dispatcher itself and for helpers that drive hover or selection.
    static void SendHover(SceneObject* object, bool over);
    static void SendPress(SceneObject* object, bool pressed);
    static void SendSelect(SceneObject* object, bool selected);
    static void SendClick(SceneObject* object);
    static void SendDoubleClick(SceneObject* object);
    static void SendDragStart(SceneObject* object);
    static void SendDragEnd(SceneObject* object);
    static void SendDragOver(SceneObject* object, SceneObject* dragged);
    static void SendDragOut(SceneObject* object, SceneObject* dragged);
    static void SendDrag(SceneObject* object, Vector2 delta);

    static constexpr float DRAG_THRESHOLD = 5.0f;  // interface units before a press drags
    // Real time between the presses of two clicks that make a double click.
    static constexpr double DOUBLE_CLICK_SECONDS = 0.3;

    // One frame of dispatch (the engine hook calls it before the components' frames).
    static void Process();
    static void Reset();
};

}  // namespace engine
