#pragma once
// ActionList: callbacks run when something happens (a slider moves, a tween finishes). An action
// is a function or a named operation on a component; a failing action is logged and the rest run.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscription.h"

namespace engine {

namespace detail {

// What every action list does; see ActionList.
class ActionListCore {
public:
    ActionListCore(const ActionListCore&) = delete;
    ActionListCore& operator=(const ActionListCore&) = delete;

    // Each add returns the action's subscription: the action runs until it ends.
    Subscription Add(std::function<void()> fn);
    // Calls `operation` on `target` by name; a target that is gone is skipped with an error.
    Subscription Add(Ref<Component> target, std::string operation,
                     std::optional<std::any> argument = std::nullopt);
    std::size_t Size() const { return _list->actions.size(); }
    bool Empty() const { return _list->actions.empty(); }

protected:
    ActionListCore() = default;
    // Runs over a copy, so actions may change the list.
    void Run() const;
    void Clear() { _list->actions.clear(); }

private:
    struct Action {
        std::uint64_t id;
        std::function<void()> fn;
    };
    // Shared with the subscriptions, weakly, so that one may outlive the list.
    struct List {
        std::vector<Action> actions;
        std::uint64_t next = 1;
    };
    static void Remove(void* list, std::uint64_t id);
    std::shared_ptr<List> _list = std::make_shared<List>();
};

}  // namespace detail

// The actions of one event of an `Owner` (a slider's change, a tween's end): anyone may add an
// action and holds it by its subscription; only the owner runs the list, or clears it.
template <class Owner>
class ActionList : public detail::ActionListCore {
    friend Owner;
};

}  // namespace engine
