/*
 * Keeps one process-wide table of named flags and texts behind a single mutex. A global has to be
 * declared before it can be set or read, and its kind then stays fixed until Reset. Reads return
 * copies, so no reference into the table outlives the lock. The mutex is not recursive, so these
 * functions must not call one another while holding it.
 */
#include "engine/fsm/Globals.h"

#include <map>
#include <mutex>

namespace engine::fsm {
namespace {
// The value always matches the kind, which the std::get calls in the typed getters rely on.
struct Global {
    VarKind kind;
    Value value;
};
std::mutex g_mutex;
std::map<std::string, Global>& Table() {
    static std::map<std::string, Global> table;
    return table;
}
}  // namespace

void Globals::DeclareBool(const std::string& name, bool initial) {
    std::lock_guard lock(g_mutex);
    // try_emplace leaves an existing entry alone, so a second graph declaring the same flag does
    // not reset it, even if its kind or initial value differs.
    Table().try_emplace(name, Global{VarKind::Bool, initial});
}

void Globals::DeclareString(const std::string& name, const std::string& initial) {
    std::lock_guard lock(g_mutex);
    Table().try_emplace(name, Global{VarKind::String, initial});
}

bool Globals::SetBool(const std::string& name, bool value) {
    std::lock_guard lock(g_mutex);
    auto it = Table().find(name);
    if (it == Table().end() || it->second.kind != VarKind::Bool) return false;
    it->second.value = value;
    return true;
}

bool Globals::SetString(const std::string& name, const std::string& value) {
    std::lock_guard lock(g_mutex);
    auto it = Table().find(name);
    if (it == Table().end() || it->second.kind != VarKind::String) return false;
    it->second.value = value;
    return true;
}

std::optional<bool> Globals::GetBool(const std::string& name) {
    std::lock_guard lock(g_mutex);
    auto it = Table().find(name);
    if (it == Table().end() || it->second.kind != VarKind::Bool) return std::nullopt;
    return std::get<bool>(it->second.value);
}

std::optional<std::string> Globals::GetString(const std::string& name) {
    std::lock_guard lock(g_mutex);
    auto it = Table().find(name);
    if (it == Table().end() || it->second.kind != VarKind::String) return std::nullopt;
    return std::get<std::string>(it->second.value);
}

// Lets a graph detect a conflicting declaration before it declares its own globals.
std::optional<VarKind> Globals::KindOf(const std::string& name) {
    std::lock_guard lock(g_mutex);
    auto it = Table().find(name);
    if (it == Table().end()) return std::nullopt;
    return it->second.kind;
}

std::optional<Value> Globals::Get(const std::string& name) {
    std::lock_guard lock(g_mutex);
    auto it = Table().find(name);
    if (it == Table().end()) return std::nullopt;
    return it->second.value;
}

bool Globals::Set(const std::string& name, const Value& value) {
    std::lock_guard lock(g_mutex);
    auto it = Table().find(name);
    if (it == Table().end()) return false;
    // Converts to the declared kind instead of refusing, unlike SetBool and SetString, and so
    // keeps kind and value in step.
    it->second.value = ForKind(it->second.kind, value);
    return true;
}

void Globals::Reset() {
    std::lock_guard lock(g_mutex);
    Table().clear();
}

}  // namespace engine::fsm
