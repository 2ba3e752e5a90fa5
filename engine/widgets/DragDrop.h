#pragma once
// Drag and drop: a DragItem follows the pointer while dragged; dropped on a DragContainer it
// moves under the container's object (the grid there lays it out), dropped elsewhere it goes
// back where it was.
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Actions.h"
#include "engine/widgets/InputDispatcher.h"

namespace engine {

class DragContainer : public Component {
public:
    Ref<SceneObject> ReparentTarget;  // none: this object
    SceneObject* Target() const { return ReparentTarget ? ReparentTarget.Get() : OwnerPtr(); }
};

class DragItem : public Component, public PointerReceiver {
public:
    // Runs after a drop on a container.
    ActionList<DragItem> OnDropped;
    Ref<DragContainer> LastContainer() const { return _lastContainer; }

    void OnDragStart() override;
    void OnDrag(Vector2 delta) override;
    void OnDragEnd() override;

protected:
    // The release over `surface` (the first object under the pointer inside a container, else the
    // first one that is not the item, or none): dropped on the container above the surface, or back
    // where it was.
    virtual void Released(SceneObject* surface);

private:
    Vector2 _moved{};
    bool _dragging = false;
    Ref<DragContainer> _lastContainer;
};

}  // namespace engine
