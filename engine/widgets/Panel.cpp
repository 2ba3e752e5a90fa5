/*
 * Looks for the scroll view anew at each call, with nothing cached.
 */
#include "engine/widgets/Panel.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/ScrollView.h"

namespace engine {

bool Panel::HoldsScrollView() const {
    return GetComponent<ScrollView>() != nullptr;
}

}  // namespace engine
