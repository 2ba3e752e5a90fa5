#pragma once
// ArrayList: a named list of values on a scene object, which graphs fill and read.
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/fsm/Value.h"

namespace engine::fsm {

class ArrayList : public Component {
public:
    ArrayList() = default;
    explicit ArrayList(std::string reference) : Reference(std::move(reference)) {}
    // The name graphs use for it.
    std::string Reference;
    std::vector<Value> Items;

    // The list named `reference` on `object`, or none.
    static ArrayList* Find(const SceneObject& object, const std::string& reference) {
        for (auto* list : object.GetComponents<ArrayList>())
            if (list->Reference == reference) return list;
        return nullptr;
    }
};

}  // namespace engine::fsm
