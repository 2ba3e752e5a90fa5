/*
 * Decides which surface the base DragItem receives when an item is let go. A container's handlers
 * are asked first and a refusal is passed on as null; a surface with no container goes through
 * unasked.
 */
#include "glue/ValidatedDragDrop.h"

#include "engine/widgets/ScrollView.h"

namespace Zorbit {

void ValidatedDragDropItem::Released(engine::SceneObject* surface) {
    ValidatedDragDropContainer* container =
        surface ? surface->GetComponent<ValidatedDragDropContainer>() : nullptr;
    engine::SceneObject* scrollObject = nullptr;
    // A drop on a scroll view's drag area counts as one on the view, if the view's object is a
    // container.
    if (!container && surface && surface->GetComponent<engine::DragScrollArea>())
        if (auto* view = surface->GetComponentInParent<engine::ScrollView>()) {
            container = view->Owner().GetComponent<ValidatedDragDropContainer>();
            if (container) scrollObject = view->OwnerPtr();
        }
    if (container) {
        ValidatedDragDropContainer::Validate validate;
        auto handlers = container->ValidationEvents;
        // The handlers share one validate, so a later one can overturn an earlier one. With none
        // set, both flags stay false and the drop is refused.
        for (auto& h : handlers)
            if (h) h(OwnerPtr(), validate);
        if (!(validate.Consumed && validate.Passed))
            surface = nullptr;
        else if (scrollObject)
            surface = scrollObject;
    }
    DragItem::Released(surface);
}

}  // namespace Zorbit
