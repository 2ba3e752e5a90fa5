#include "engine/widgets/Actions.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

ActionList::Id ActionList::Add(std::function<void()> fn) {
    Id id = _next++;
    _actions.push_back({id, std::move(fn)});
    return id;
}

ActionList::Id ActionList::Add(Ref<Component> target, std::string operation,
                               std::optional<std::any> argument) {
    return Add([target, operation, argument] {
        auto* t = target.Get();
        if (!t) {
            Log::Error(fmt::format("Action '{}' skipped: its target is gone.", operation));
            return;
        }
        CallResult r =
            argument ? CallOperation(*t, operation, *argument) : CallOperation(*t, operation);
        if (!r)
            Log::Error(fmt::format("Action '{}' on {} failed: {}", operation, t->Name(), r.error));
    });
}

void ActionList::Remove(Id id) {
    _actions.erase(std::remove_if(_actions.begin(), _actions.end(),
                                  [id](const Action& a) { return a.id == id; }),
                   _actions.end());
}

void ActionList::Run() const {
    auto copy = _actions;
    for (auto& a : copy) {
        try {
            a.fn();
        } catch (const std::exception& e) {
            Log::Error(fmt::format("An action failed: {}", e.what()));
        }
    }
}

}  // namespace engine
