/*
 * Runs a graph by noting each move in _pending and carrying it out in Settle. Begin, a finished
 * action or an event sets the pending state; Settle enters it and repeats until no move is due or
 * the frame's limit is reached. While actions are being stepped, events only leave their target
 * behind, so the list of running actions is not rebuilt under the one that sent it. The first move
 * noted wins until it is carried out. Fail stops all this until SetGraph starts afresh.
 */
#include "engine/fsm/StateMachine.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/Globals.h"

namespace engine::fsm {
namespace {
// Moves within one frame before the machine waits for the next (a graph that loops on itself).
constexpr int kMovesPerFrame = 64;
}  // namespace

void StateMachine::SetGraph(std::shared_ptr<const Graph> graph) {
    _graph = std::move(graph);
    // The state and the running steps point into the graph, so they are dropped along with it.
    _state = nullptr;
    _running.clear();
    _pending.clear();
    _variables.clear();
    _stopped = false;
    if (!_graph) return;
    for (auto& [name, decl] : _graph->variables) _variables[name] = decl.initial;
    // Before the start, the graph only waits here and OnStart begins it.
    if (Started()) Begin();
}

void StateMachine::OnStart() {
    if (!_graph && !GraphFile.empty()) {
        try {
            // The machine counts as started here, so SetGraph begins the graph itself.
            SetGraph(Graph::Load(GraphFile));
        } catch (const GraphError& e) {
            Log::Error(std::string("State machine on ") + Escaped(Owner().Name()) +
                       ": graph refused: " + e.what());
        }
        // Going on to Begin would enter the start state a second time.
        return;
    }
    Begin();
}

void StateMachine::Begin() {
    if (!_graph) return;
    _pending = _graph->start;
    Settle();
}

void StateMachine::Enter(const State* state) {
    _state = state;
    _running.clear();
    // All actions are made before the first one is entered, so the list does not grow while the
    // loop below holds references into it.
    for (auto& step : state->actions) _running.push_back({&step, step.type->make()});
    _stepping = true;
    for (auto& r : _running) {
        ActionContext context(*this, r.step->args, r.step->line);
        r.action->Enter(context);
        // Once a move is due, the entry steps of the remaining actions are skipped.
        if (AfterStep(r)) break;
    }
    _stepping = false;
    // The failed action's step has returned only now.
    if (_stopped) _running.clear();
}

// True tells the caller to step no further actions. An event sent during the step has already
// filled _pending, so it takes precedence over the action's own onFinish.
bool StateMachine::AfterStep(Running& r) {
    if (_stopped) return true;
    if (_pending.empty() && r.action->Finished() && !r.step->onFinish.empty())
        _pending = r.step->onFinish;
    return !_pending.empty();
}

void StateMachine::Settle() {
    for (int moves = 0; moves < kMovesPerFrame; ++moves) {
        if (_pending.empty() && _state && !_state->whenFinished.empty()) {
            // A state without actions counts as finished at once.
            bool all = true;
            for (auto& r : _running) all = all && r.action->Finished();
            if (all) _pending = _state->whenFinished;
        }
        if (_pending.empty()) return;
        const State* next = _graph->FindState(_pending);
        // Cleared before entering, or the new state's first action would seem to have a move due
        // and its events would be ignored.
        _pending.clear();
        if (!next) return;
        Enter(next);
        if (_stopped) return;
    }
    Log::Warning("State machine on " + Escaped(Owner().Name()) + ": more than " +
                 std::to_string(kMovesPerFrame) + " moves in one frame; going on next frame");
}

void StateMachine::OnFrame() {
    if (!_state) return;
    const State* state = _state;
    _stepping = true;
    for (std::size_t i = 0; i < _running.size() && _state == state; ++i) {
        auto& r = _running[i];
        if (r.action->Finished()) continue;
        ActionContext context(*this, r.step->args, r.step->line);
        r.action->Frame(context);
        if (AfterStep(r)) break;
    }
    _stepping = false;
    if (_stopped) {
        _running.clear();
        return;
    }
    Settle();
}

void StateMachine::Fail(int line, const std::string& what) {
    // Only the first error is logged.
    if (_stopped) return;
    Log::Error("State machine on " + Escaped(Owner().Name()) + ": graph error: " +
               GraphError(_graph ? _graph->file : std::string(), line, what).what() +
               "; the graph stops");
    _stopped = true;
    _state = nullptr;
    _pending.clear();
}

void StateMachine::SendEvent(const std::string& event) {
    if (!_state || !_pending.empty()) return;
    auto it = _state->onEvent.find(event);
    if (it == _state->onEvent.end()) return;
    _pending = it->second;
    // Outside a step the move happens before this call returns.
    if (!_stepping) Settle();
}

std::optional<Value> StateMachine::GetVariable(const std::string& name) const {
    auto it = _variables.find(name);
    if (it == _variables.end()) return std::nullopt;
    return it->second;
}

bool StateMachine::SetVariable(const std::string& name, const Value& value) {
    auto it = _variables.find(name);
    if (it == _variables.end() || !_graph) return false;
    // Converted to the declared kind, so a bool variable stays a bool whatever is set; an any
    // variable takes the value as it is.
    it->second = ForKind(_graph->variables.at(name).kind, value);
    return true;
}

const Operations& StateMachine::OperationTable() {
    static const Operations ops =
        Operations(Component::OperationTable()).Add("SendEvent", &StateMachine::SendEvent);
    return ops;
}

}  // namespace engine::fsm
