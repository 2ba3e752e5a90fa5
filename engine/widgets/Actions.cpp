/*
 * Keeps a list of callbacks and runs them in the order they were added. Each Add returns a
 * Subscription tied to the list and the action's id, through which Remove takes it out again.
 */
#include "engine/widgets/Actions.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine::detail {

Subscription ActionListCore::Add(std::function<void()> fn) {
    std::uint64_t id = _list->next++;
    _list->actions.push_back({id, std::move(fn)});
    return Subscription(_list, &ActionListCore::Remove, id);
}

Subscription ActionListCore::Add(Ref<Component> target, std::string operation,
                                 std::optional<std::any> argument) {
    // The target is looked up at each run, so a lost one is logged and skipped while the action
    // stays in the list.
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

void ActionListCore::Remove(void* list, std::uint64_t id) {
    auto& actions = static_cast<List*>(list)->actions;
    auto it =
        std::find_if(actions.begin(), actions.end(), [id](const Action& a) { return a.id == id; });
    // An id already removed is ignored.
    if (it == actions.end()) return;
    // Destroyed after the erase: what the action holds may end other actions of this list.
    auto fn = std::move(it->fn);
    actions.erase(it);
}

void ActionListCore::Run() const {
    // Running a copy lets actions add or remove others: added ones wait for the next run, removed
    // ones still run in this one.
    auto copy = _list->actions;
    for (auto& a : copy) {
        try {
            a.fn();
        } catch (const std::exception& e) {
            Log::Error(fmt::format("An action failed: {}", e.what()));
        }
    }
}

}  // namespace engine::detail
