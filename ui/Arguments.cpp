/*
 * Reads a type-erased argument as the component or scene object it names. ComponentOf does the
 * probing, and its known flag separates an argument that names nothing (null, known true) from a
 * value of a foreign type (null, known false). ObjectOf tries the scene object types itself and
 * then throws on the second case, while Normalize returns such a value unchanged.
 */
#include "ui/Arguments.h"

#include "ui/MenuControl.h"
#include "ui/SuperMenu.h"
#include "ui/UIEventTrigger.h"

namespace uiargs {
namespace {
// any_cast matches the exact stored type, so the Ref and the raw pointer are probed apart. True
// means the type matched, even if out is null.
template <class T>
bool Try(const std::any& a, engine::Component*& out) {
    if (auto* r = std::any_cast<engine::Ref<T>>(&a)) {
        out = r->Get();
        return true;
    }
    if (auto* p = std::any_cast<T*>(&a)) {
        out = *p;
        return true;
    }
    return false;
}
}  // namespace

engine::Component* ComponentOf(const std::any& a, bool& known) {
    engine::Component* out = nullptr;
    known = true;
    if (!a.has_value() || a.type() == typeid(std::nullptr_t)) return nullptr;
    // A type missing from this list counts as unknown, even if it derives from Component.
    if (Try<engine::Component>(a, out) || Try<SuperMenu>(a, out) || Try<UIEventTrigger>(a, out) ||
        Try<MenuControl>(a, out))
        return out;
    known = false;
    return nullptr;
}

engine::Ref<engine::SceneObject> ObjectOf(const std::any& a) {
    if (!a.has_value()) return {};
    if (auto* r = std::any_cast<engine::Ref<engine::SceneObject>>(&a)) return *r;
    if (auto* p = std::any_cast<engine::SceneObject*>(&a))
        return engine::Ref<engine::SceneObject>(*p);
    bool known = false;
    engine::Component* c = ComponentOf(a, known);
    if (!known)
        throw std::invalid_argument("expects a scene object, got " +
                                    engine::detail::Demangle(a.type()));
    return c ? engine::Ref<engine::SceneObject>(c->OwnerPtr()) : engine::Ref<engine::SceneObject>();
}

std::any Normalize(std::any a) {
    if (auto* p = std::any_cast<engine::SceneObject*>(&a))
        return engine::Ref<engine::SceneObject>(*p);
    bool known = false;
    engine::Component* c = ComponentOf(a, known);
    if (known && a.has_value() && a.type() != typeid(engine::Ref<engine::Component>))
        return engine::Ref<engine::Component>(c);
    return a;
}

std::string DisplayText(const engine::Component* c) {
    if (!c || !c->IsAlive()) return "none";
    return c->Name() + " (" + engine::detail::Demangle(typeid(*c)) + ")";
}

}  // namespace uiargs
