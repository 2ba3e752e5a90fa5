/*
 * Runs a component's operation by name and reports failure as a CallResult with a readable
 * message. Both CallOperation overloads go through Invoke, which checks that the target is alive,
 * then the name, then the arity, before it runs the stored invoker. CheckOperation repeats just
 * the name and arity tests, so a binding can be tested without side effects.
 */
#include "engine/core/Operations.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace engine {

namespace detail {
// The demangler allocates its result with malloc, hence std::free as the deleter. When it fails,
// the raw type name is returned.
std::string Demangle(const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> p(
        abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && p ? std::string(p.get()) : std::string(t.name());
}
}  // namespace detail

namespace {
std::string TypeName(const Component& c) {
    return detail::Demangle(typeid(c));
}

// A null arg means no argument was given; an empty std::any still counts as one.
CallResult Invoke(Component& target, const std::string& name, const std::any* arg) {
    if (!target.IsAlive())
        return CallResult::Fail(
            fmt::format("Operation '{}' called on a destroyed component.", name));
    const auto* entry = target.GetOperations().Find(name);
    if (!entry)
        return CallResult::Fail(
            fmt::format("{} has no operation named '{}'.", TypeName(target), name));
    int given = arg ? 1 : 0;
    if (entry->arity != given)
        return CallResult::Fail(fmt::format("Operation '{}' of {} takes {} argument(s), {} given.",
                                            name, TypeName(target), entry->arity, given));
    try {
        // Typed invokers throw bad_any_cast when the argument can't be read as their type. It
        // derives from std::exception, so its handler has to come first to give the message about
        // types.
        entry->invoke(target, arg);
    } catch (const std::bad_any_cast&) {
        return CallResult::Fail(fmt::format(
            "Operation '{}' of {} expects an argument of type {}, got {}.", name, TypeName(target),
            entry->argumentType, arg ? detail::Demangle(arg->type()) : "none"));
    } catch (const std::exception& e) {
        return CallResult::Fail(
            fmt::format("Operation '{}' of {} failed: {}", name, TypeName(target), e.what()));
    }
    return {};
}
}  // namespace

CallResult CallOperation(Component& target, const std::string& name) {
    return Invoke(target, name, nullptr);
}

CallResult CallOperation(Component& target, const std::string& name, const std::any& argument) {
    return Invoke(target, name, &argument);
}

// Neither the argument's type nor whether the target is alive is checked here.
CallResult CheckOperation(const Component& target, const std::string& name, int arity) {
    const auto* entry = target.GetOperations().Find(name);
    if (!entry)
        return CallResult::Fail(
            fmt::format("{} has no operation named '{}'.", TypeName(target), name));
    if (entry->arity != arity)
        return CallResult::Fail(fmt::format("Operation '{}' of {} takes {} argument(s), {} given.",
                                            name, TypeName(target), entry->arity, arity));
    return {};
}

}  // namespace engine
