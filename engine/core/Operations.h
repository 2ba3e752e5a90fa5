#pragma once
// Named operations: the operations of a component type that UI handlers may call by name,
// with no argument or one type-erased argument.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace engine {

class Component;

struct CallResult {
    bool ok = true;
    std::string error;
    explicit operator bool() const { return ok; }
    static CallResult Fail(std::string e) { return {false, std::move(e)}; }
};

namespace detail {
std::string Demangle(const std::type_info& t);

// Reads the bound argument as A; a const char* stands for a std::string.
template <class A>
bool ReadArgument(const std::any& arg, A& out) {
    using D = std::decay_t<A>;
    if (auto* p = std::any_cast<D>(&arg)) {
        out = *p;
        return true;
    }
    if constexpr (std::is_same_v<D, std::string>) {
        if (auto* c = std::any_cast<const char*>(&arg)) {
            out = *c;
            return true;
        }
    }
    if constexpr (std::is_same_v<D, float>) {
        if (auto* d = std::any_cast<double>(&arg)) {
            out = float(*d);
            return true;
        }
        if (auto* i = std::any_cast<int>(&arg)) {
            out = float(*i);
            return true;
        }
    }
    if constexpr (std::is_same_v<D, double>) {
        if (auto* f = std::any_cast<float>(&arg)) {
            out = *f;
            return true;
        }
        if (auto* i = std::any_cast<int>(&arg)) {
            out = *i;
            return true;
        }
    }
    return false;
}
}  // namespace detail

class Operations {
public:
    using Invoker = std::function<void(Component&, const std::any*)>;
    struct Entry {
        int arity = 0;
        std::string argumentType;  // for error messages
        Invoker invoke;
    };

    Operations() = default;
    // A derived type's table starts with its base's operations.
    Operations(const Operations& base) = default;
    Operations& operator=(const Operations&) = default;

    template <class T>
    Operations& Add(const std::string& name, void (T::*fn)()) {
        _entries[name] =
            Entry{0, "", [fn](Component& c, const std::any*) { (static_cast<T&>(c).*fn)(); }};
        return *this;
    }

    template <class T, class A>
    Operations& Add(const std::string& name, void (T::*fn)(A)) {
        using D = std::decay_t<A>;
        std::string typeName = detail::Demangle(typeid(D));
        _entries[name] = Entry{1, typeName, [fn, typeName](Component& c, const std::any* arg) {
                                   D value{};
                                   if (!arg || !detail::ReadArgument<D>(*arg, value))
                                       throw std::bad_any_cast();
                                   (static_cast<T&>(c).*fn)(value);
                               }};
        return *this;
    }

    // Any callable taking the component and an optional argument.
    Operations& AddRaw(const std::string& name, int arity, Invoker invoke) {
        _entries[name] = Entry{arity, "", std::move(invoke)};
        return *this;
    }

    const Entry* Find(const std::string& name) const {
        auto it = _entries.find(name);
        return it == _entries.end() ? nullptr : &it->second;
    }
    const std::map<std::string, Entry>& Entries() const { return _entries; }

private:
    std::map<std::string, Entry> _entries;
};

// Calls `name` on `target`; an unknown name, a wrong arity, a wrong argument type or an
// exception from the operation comes back as an error, never as a crash.
CallResult CallOperation(Component& target, const std::string& name);
CallResult CallOperation(Component& target, const std::string& name, const std::any& argument);
// Checks that `name` exists with this arity, without calling it.
CallResult CheckOperation(const Component& target, const std::string& name, int arity);

}  // namespace engine
