#pragma once
// StateMachine: runs one graph on its object in the frame loop. Entering a state runs its
// actions' entry steps in order; each frame runs the per-frame steps of the actions not yet
// finished. An action's finish, the finish of all of them, or a named event moves the machine
// to another state, in the same frame.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/fsm/Graph.h"

namespace engine::fsm {

class StateMachine : public Component {
public:
    // The graph file (relative paths below the content folder), loaded before the first frame
    // unless a graph was given with SetGraph.
    std::string GraphFile;

    void SetGraph(std::shared_ptr<const Graph> graph);
    const Graph* GetGraph() const { return _graph.get(); }
    // The current state's name; empty before the start and after a refused graph.
    std::string CurrentState() const { return _state ? _state->name : std::string(); }

    // Moves to the state the current state names for this event; an event the state does not
    // name is ignored. Sent from an action's step, the move happens when that step returns.
    void SendEvent(const std::string& event);

    // Stops the graph after a graph error at this line of its file, which is logged; the machine
    // then stays without a state until it is given a graph again.
    void Fail(int line, const std::string& what);

    std::optional<Value> GetVariable(const std::string& name) const;
    // False when the graph has no such variable.
    bool SetVariable(const std::string& name, const Value& value);

    void OnStart() override;
    void OnFrame() override;

    static const Operations& OperationTable();
    const Operations& GetOperations() const override { return OperationTable(); }

private:
    struct Running {
        const ActionStep* step;
        std::unique_ptr<Action> action;
    };
    void Begin();
    void Enter(const State* state);
    // Runs the moves that are due (pending events and finishes), a bounded number per call.
    void Settle();
    bool AfterStep(Running& r);

    std::shared_ptr<const Graph> _graph;
    const State* _state = nullptr;
    std::vector<Running> _running;
    std::map<std::string, Value> _variables;
    std::string _pending;  // state to enter next
    bool _stepping = false;
    bool _stopped = false;
};

}  // namespace engine::fsm
