#pragma once
// Actions: the steps of a graph state. Each action type names its parameters, so a graph that
// gives an unknown or wrong parameter is refused when it loads; the type makes a fresh action
// each time its state is entered. The general actions are always known; others are added by
// name with ActionTypes::Register before the graphs that use them load.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/fsm/Value.h"

namespace engine {
class SceneObject;
}

namespace engine::fsm {

class StateMachine;

enum class ParamKind {
    Value,     // a literal, a graph variable ($name) or a global variable (@name)
    Variable,  // a graph variable the action writes ($name) or a global (@name)
    State,     // the name of a state of the same graph
    Event,     // an event name
    Object,    // a scene object's name (looked up when the state is entered)
    Key,       // a key name ("Return", "A", ...)
    Template,  // a text in which {name} stands for a graph variable's text form
};

struct Param {
    std::string name;
    ParamKind kind = ParamKind::Value;
    bool required = true;
    // For Variable: the kinds of variable accepted (empty: any kind).
    std::vector<VarKind> accepts;
};

// One argument as written in the graph.
struct Arg {
    enum class Source { Literal, GraphVariable, GlobalVariable };
    Source source = Source::Literal;
    Value literal;     // Literal
    std::string name;  // the variable's name, or the word (state, event, object, key)
};

class Action;

// What an action sees while it runs: its arguments, read and written through the machine.
class ActionContext {
public:
    ActionContext(StateMachine& machine, const std::map<std::string, Arg>& args, int line = 0)
        : _machine(machine), _args(args), _line(line) {}

    bool Has(const std::string& param) const { return _args.count(param) != 0; }
    // The argument's current value (a variable's value, or the literal); an empty text when absent.
    Value Get(const std::string& param) const;
    std::string Text(const std::string& param) const { return ToText(Get(param)); }
    // The word written for a State, Event, Object or Key parameter; empty when absent.
    std::string Word(const std::string& param) const;
    // Writes the variable a Variable parameter names; nothing when the parameter is absent.
    void Set(const std::string& param, const Value& value) const;
    // The Object parameter's object: below the machine's object first, then in the scene.
    SceneObject* Object(const std::string& param) const;
    // Template parameter with its {name} pieces filled in.
    std::string Fill(const std::string& param) const;
    // Any text with its {name} pieces filled from the graph's variables (an unknown one: empty).
    std::string FillText(const std::string& text) const;
    // Sends the event an Event parameter names (nothing when absent).
    void SendEventOf(const std::string& param) const;
    StateMachine& Machine() const { return _machine; }
    SceneObject& Owner() const;
    // A graph error at this action's line (an overflow, a division by zero): logged with the
    // file and line, and the machine stops; the action should return at once.
    void Fail(const std::string& what) const;

private:
    StateMachine& _machine;
    const std::map<std::string, Arg>& _args;
    int _line;
};

class Action {
public:
    virtual ~Action() = default;
    // When the state is entered, in the order of the state's actions.
    virtual void Enter(ActionContext&) {}
    // Every frame after the entry step, until the action has finished.
    virtual void Frame(ActionContext&) {}
    bool Finished() const { return _finished; }

protected:
    void Finish() { _finished = true; }

private:
    bool _finished = false;
};

struct ActionType {
    std::string name;
    std::vector<Param> params;
    std::function<std::unique_ptr<Action>()> make;
};

// Short forms for the parameters of an action type's list.
inline Param Val(std::string name, bool required = true) {
    return {std::move(name), ParamKind::Value, required, {}};
}
inline Param Out(std::string name, std::vector<VarKind> accepts = {}, bool required = true) {
    return {std::move(name), ParamKind::Variable, required, std::move(accepts)};
}
inline Param Obj(std::string name, bool required = true) {
    return {std::move(name), ParamKind::Object, required, {}};
}
inline Param Ev(std::string name) {
    return {std::move(name), ParamKind::Event, false, {}};
}

// An action type whose action does its work on entry and finishes at once.
template <class F>
ActionType Instant(std::string name, std::vector<Param> params, F work) {
    struct A : Action {
        explicit A(F f) : work(std::move(f)) {}
        void Enter(ActionContext& c) override {
            work(c);
            Finish();
        }
        F work;
    };
    return {std::move(name), std::move(params), [work] { return std::make_unique<A>(work); }};
}

// The known action types by name. The general actions are there from the start.
class ActionTypes {
public:
    // Adds or replaces the type of this name.
    static void Register(ActionType type);
    static const ActionType* Find(const std::string& name);
    static std::vector<std::string> Names();
};

}  // namespace engine::fsm
