#pragma once
// Scene objects: a name, an active flag, a layer, a place in the hierarchy, a transform and
// the components attached to it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class SceneObject : public Tracked {
public:
    // A new object under `parent`, or a root of the active scene when parent is null.
    static SceneObject* Create(const std::string& name, SceneObject* parent = nullptr);
    ~SceneObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    std::string Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }

    bool ActiveSelf() const { return _active; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // Hierarchy.
    SceneObject* Parent() const { return _parent; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return _children; }
    std::size_t ChildCount() const { return _children.size(); }
    SceneObject* Child(std::size_t i) const {
        return i < _children.size() ? _children[i].get() : nullptr;
    }
    // Moves this object under `parent` (null: a root of the active scene), at the end.
    void SetParent(SceneObject* parent);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // Direct child by name, or a path of names separated by "/".
    SceneObject* FindChild(const std::string& path) const;
    // First object named `name` in this subtree, breadth first (this object included).
    SceneObject* FindInDescendants(const std::string& name, bool includeInactive = true) const;
    // First object of the active scene (and the surviving objects) with this name.
    static SceneObject* Find(const std::string& name, bool includeInactive = false);
    bool IsDescendantOf(const SceneObject* other) const;
    SceneObject* Root();

    // Objects marked so are kept when another scene is loaded (roots only).
    void SetSurvivesLoad(bool survives);
    bool SurvivesLoad() const { return _survivesLoad; }

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        static_cast<Component*>(raw)->_frameCall = FrameCallOf<T>();
        Attach(std::move(c));
        return raw;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (!c->_destroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (!c->_destroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // On this object or below it, depth first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        Walk(includeInactive, [&](const SceneObject& o) {
            if (!found) found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        Walk(includeInactive, [&](const SceneObject& o) {
            for (auto* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // On this object or above it.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const SceneObject* o = this; o; o = o->_parent)
            if (includeInactive || o->ActiveInHierarchy())
                if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    // First component of type T anywhere in the active scene and the surviving objects.
    template <class T>
    static T* FindComponent(bool includeInactive = false);
    template <class T>
    static std::vector<T*> FindComponents(bool includeInactive = false);

    // Transform: local position, rotation and scale relative to the parent.
    Vector3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 p) { _localPosition = p; }
    Quaternion LocalRotation() const { return _localRotation; }
    void SetLocalRotation(Quaternion q) { _localRotation = q; }
    Vector3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vector3 s) { _localScale = s; }
    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 TransformPoint(Vector3 local) const;

    // Depth-first walk of this subtree; `visit` returns false to stop.
    void Walk(bool includeInactive, const std::function<bool(const SceneObject&)>& visit) const;

    bool Destroyed() const { return _destroyed; }

private:
    friend class Engine;
    friend struct Engine::Internals;
    friend class Component;
    explicit SceneObject(std::string name) : _name(std::move(name)) {}
    void Attach(std::unique_ptr<Component> c);
    bool WalkImpl(bool includeInactive, const std::function<bool(const SceneObject&)>& visit) const;

    std::string _name;
    std::string _tag;
    int _layer = 0;
    bool _active = true;
    bool _survivesLoad = false;
    bool _destroyed = false;
    SceneObject* _parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Vector3 _localPosition{};
    Quaternion _localRotation{};
    Vector3 _localScale{1, 1, 1};
};

template <class T>
T* Component::GetComponent() const {
    return _owner->GetComponent<T>();
}

// Destroy at the end of the current frame (at once when no frame is running).
void Destroy(SceneObject* object);
void Destroy(Component* component);
// Destroy now; requests made while the engine walks a list or a tree wait for the frame's end.
void DestroyNow(SceneObject* object);
void DestroyNow(Component* component);

}  // namespace engine

#include "engine/core/Engine.h"

namespace engine {
template <class T>
T* SceneObject::FindComponent(bool includeInactive) {
    for (auto* root : Engine::Current().Roots())
        if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}
template <class T>
std::vector<T*> SceneObject::FindComponents(bool includeInactive) {
    std::vector<T*> out;
    for (auto* root : Engine::Current().Roots())
        for (auto* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}
}  // namespace engine
