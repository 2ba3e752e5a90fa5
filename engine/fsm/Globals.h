#pragma once
// Global variables of the graphs, by name, for the whole process: flags and texts. Graphs declare
// the globals they use when they load; the game's code finds them by name and sets them.
#include <optional>
#include <string>

#include "engine/fsm/Value.h"

namespace engine::fsm {

class Globals {
public:
    // Declares a global; one already declared keeps its kind and value.
    static void DeclareBool(const std::string& name, bool initial = false);
    static void DeclareString(const std::string& name, const std::string& initial = "");
    // Setting a global that does not exist (or is of the other kind) sets nothing: false.
    static bool SetBool(const std::string& name, bool value);
    static bool SetString(const std::string& name, const std::string& value);
    static std::optional<bool> GetBool(const std::string& name);
    static std::optional<std::string> GetString(const std::string& name);
    // The declared kind, none when there is no global of this name.
    static std::optional<VarKind> KindOf(const std::string& name);
    static std::optional<Value> Get(const std::string& name);
    static bool Set(const std::string& name, const Value& value);
    // Forgets every global (tests).
    static void Reset();
};

}  // namespace engine::fsm
