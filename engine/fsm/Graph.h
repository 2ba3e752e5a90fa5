#pragma once
// Graphs: states with ordered actions and transitions, and the variables they use, read from a
// text file (the format is described in content/graphs/README.md). A graph is checked whole
// when it loads: every action, state and variable it names must exist.
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/fsm/Action.h"
#include "engine/fsm/Value.h"

namespace engine::fsm {

// A graph refused at load: "file:line: what" with the name that is wrong.
class GraphError : public std::runtime_error {
public:
    GraphError(std::string file, int line, const std::string& what);
    const std::string& File() const { return _file; }
    int Line() const { return _line; }

private:
    std::string _file;
    int _line;
};

struct ActionStep {
    const ActionType* type = nullptr;
    std::map<std::string, Arg> args;
    std::string onFinish;  // state entered when this action finishes; empty: none
    int line = 0;
};

struct State {
    std::string name;
    std::vector<ActionStep> actions;
    std::string whenFinished;                    // entered when every action has finished
    std::map<std::string, std::string> onEvent;  // event name to state
    int line = 0;
};

struct VariableDecl {
    VarKind kind = VarKind::Any;
    Value initial;
};

struct Graph {
    std::string name;
    std::string file;
    std::string start;
    std::vector<State> states;
    std::unordered_map<std::string, std::size_t> stateIndex;  // a state's place in `states`
    std::map<std::string, VariableDecl> variables;            // the graph's own
    std::map<std::string, VariableDecl> globals;  // globals it uses (declared when it loads)

    const State* FindState(const std::string& stateName) const;

    // Reads a graph from text; `file` names it in error messages. Declares the globals it uses.
    static std::shared_ptr<const Graph> Parse(const std::string& text, const std::string& file);
    // Reads a graph file; a relative path is taken below the content folder.
    static std::shared_ptr<const Graph> Load(const std::filesystem::path& path);
};

}  // namespace engine::fsm
