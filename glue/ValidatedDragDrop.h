#pragma once
// A drag-and-drop container whose drops the scene accepts or refuses, and the item that asks it.
#include <functional>
#include <vector>

#include "engine/widgets/DragDrop.h"

namespace Zorbit {

class ValidatedDragDropContainer : public engine::DragContainer {
public:
    struct Validate {
        bool Passed = false;
        bool Consumed = false;
    };
    using Handler = std::function<void(engine::SceneObject* dragged, Validate& validate)>;
    // Set in the scene; a drop lands only when they set both Passed and Consumed.
    std::vector<Handler> ValidationEvents;
};

class ValidatedDragDropItem : public engine::DragItem {
protected:
    void Released(engine::SceneObject* surface) override;
};

}  // namespace Zorbit
