#pragma once
// ActionList: callbacks run when something happens (a slider moves, a tween finishes). An action
// is a function or a named operation on a component; a failing action is logged and the rest run.
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class ActionList {
public:
    using Id = std::uint64_t;
    Id Add(std::function<void()> fn);
    // Calls `operation` on `target` by name; a target that is gone is skipped with an error.
    Id Add(Ref<Component> target, std::string operation,
           std::optional<std::any> argument = std::nullopt);
    void Remove(Id id);
    void Clear() { _actions.clear(); }
    std::size_t Size() const { return _actions.size(); }
    bool Empty() const { return _actions.empty(); }
    // Runs over a copy, so actions may change the list.
    void Run() const;

private:
    struct Action {
        Id id;
        std::function<void()> fn;
    };
    std::vector<Action> _actions;
    Id _next = 1;
};

}  // namespace engine
