#pragma once
// Reading the one bound argument of a named operation as a component. Handlers store what the
// binder passed: a Ref of the slot's type, a Ref<Component>, a raw pointer, or none.
#include <any>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/Operations.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace uiargs {

// The component the argument names (null for none); `known` is false for a value that names
// no component at all (a number, a text).
engine::Component* ComponentOf(const std::any& argument, bool& known);

// The argument as a T: none reads as an empty Ref; anything else throws std::invalid_argument.
template <class T>
engine::Ref<T> As(const std::any& argument) {
    if (!argument.has_value()) return {};
    if (auto* r = std::any_cast<engine::Ref<T>>(&argument)) return *r;
    bool known = false;
    engine::Component* c = ComponentOf(argument, known);
    if (!known)
        throw std::invalid_argument("expects a " + engine::detail::Demangle(typeid(T)) + ", got " +
                                    engine::detail::Demangle(argument.type()));
    if (!c) return {};
    auto* t = dynamic_cast<T*>(c);
    if (!t)
        throw std::invalid_argument("expects a " + engine::detail::Demangle(typeid(T)) + ", got " +
                                    engine::detail::Demangle(typeid(*c)));
    return engine::Ref<T>(t);
}

// A scene object argument: the object itself, or the object of a component.
engine::Ref<engine::SceneObject> ObjectOf(const std::any& argument);

// Adds an operation taking one component argument, read with As<T>.
template <class C, class T>
void AddComponentOperation(engine::Operations& ops, const std::string& name,
                           void (C::*fn)(const engine::Ref<T>&)) {
    ops.AddRaw(name, 1, [fn](engine::Component& c, const std::any* a) {
        (static_cast<C&>(c).*fn)(a ? As<T>(*a) : engine::Ref<T>());
    });
}

// What a binding stores: pointers to components and objects become Refs, so an argument whose
// object is destroyed later reads as none instead of dangling.
std::any Normalize(std::any argument);

// "<object name> (<type>)", how handlers and bindings name a component in messages.
std::string DisplayText(const engine::Component* c);

}  // namespace uiargs
