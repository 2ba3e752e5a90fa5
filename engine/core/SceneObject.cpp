/*
 * Maintains the object tree, its active state and transforms, and takes objects out of it again.
 * Each object is owned by its parent's _children or by the engine's root list, while _parent is a
 * plain back pointer, so a move has to update both sides. World position and rotation are not
 * stored but worked out by climbing the parents on each call. Destruction is queued while a frame
 * runs; otherwise Teardown ends the whole subtree first and DetachObject then takes its top object
 * out of the owning list.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <deque>

#include "engine/core/EngineInternals.h"
#include "engine/core/Log.h"

namespace engine {

// The tree owns the new object and the returned pointer does not. A parent that is already
// destroyed is treated like null, so the object becomes a root.
SceneObject* SceneObject::Create(const std::string& name, SceneObject* parent) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(name));
    SceneObject* raw = obj.get();
    if (parent && !parent->_destroyed) {
        raw->_parent = parent;
        parent->_children.push_back(std::move(obj));
    } else {
        Engine::Current().In().roots.push_back(std::move(obj));
    }
    return raw;
}

SceneObject::~SceneObject() = default;

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->_parent)
        if (!o->_active) return false;
    return !_destroyed;
}

void SceneObject::SetActive(bool active) {
    if (_active == active || _destroyed) return;
    bool before = ActiveInHierarchy();
    _active = active;
    // Under an inactive parent only the flag changes: the object was and stays inactive in the
    // hierarchy, so no component needs syncing.
    if (before == ActiveInHierarchy()) return;
    // Collect first: hooks may change the tree while we go.
    std::vector<Ref<Component>> comps;
    Walk(true, [&](const SceneObject& o) {
        for (auto& c : o._components) comps.emplace_back(c.get());
        return true;
    });
    auto& in = Engine::Current().In();
    for (auto& c : comps)
        if (c) in.Sync(c.Get());
}

void SceneObject::SetParent(SceneObject* parent) {
    if (parent == _parent || parent == this || _destroyed) return;
    // Such a move would make the object own its own ancestor and cut the whole loop off from the
    // roots. IsDescendantOf does not count the object itself, which is why parent == this is
    // tested above.
    if (parent && parent->IsDescendantOf(this)) {
        Log::Error(
            fmt::format("Can't move '{}' under its own descendant '{}'.", _name, parent->_name));
        return;
    }
    bool before = ActiveInHierarchy();
    auto& in = Engine::Current().In();
    std::unique_ptr<SceneObject> self;
    auto& from = _parent ? _parent->_children : in.roots;
    for (auto it = from.begin(); it != from.end(); ++it)
        if (it->get() == this) {
            // Ownership is taken out before the erase, which would otherwise delete this object in
            // the middle of its own method.
            self = std::move(*it);
            from.erase(it);
            break;
        }
    if (!self) return;
    _parent = parent;
    if (parent) {
        _survivesLoad = false;
        parent->_children.push_back(std::move(self));
    } else {
        in.roots.push_back(std::move(self));
    }
    if (before != ActiveInHierarchy()) {
        _active = !_active;  // replay the change through SetActive's bookkeeping
        SetActive(!_active);
    }
}

int SceneObject::SiblingIndex() const {
    auto& list = _parent ? _parent->_children : Engine::Current().In().roots;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return int(i);
    return -1;
}

void SceneObject::SetSiblingIndex(int index) {
    auto& list = _parent ? _parent->_children : Engine::Current().In().roots;
    int cur = SiblingIndex();
    if (cur < 0) return;
    auto self = std::move(list[cur]);
    list.erase(list.begin() + cur);
    // The range is taken after the removal, so index is the final position. In A, B, C, D, moving
    // A to 2 leaves B, C, D and gives B, C, A, D; an index of 10 is clamped to 3, the end.
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, std::move(self));
}

// Goes down one level per name: "Arm/Hand" looks up "Arm" here, then "Hand" below it. Only the
// first child with a matching name is followed, so a second "Arm" is not tried when the first has
// no "Hand". Inactive children match too.
SceneObject* SceneObject::FindChild(const std::string& path) const {
    const SceneObject* cur = this;
    std::size_t start = 0;
    while (cur && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const SceneObject* next = nullptr;
        for (auto& c : cur->_children)
            if (!c->_destroyed && c->_name == part) {
                next = c.get();
                break;
            }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<SceneObject*>(cur);
}

SceneObject* SceneObject::FindInDescendants(const std::string& name, bool includeInactive) const {
    std::deque<const SceneObject*> queue{this};
    while (!queue.empty()) {
        auto* o = queue.front();
        queue.pop_front();
        if (o->_name == name && (includeInactive || o->ActiveInHierarchy()))
            return const_cast<SceneObject*>(o);
        for (auto& c : o->_children)
            if (!c->_destroyed) queue.push_back(c.get());
    }
    return nullptr;
}

// Roots are searched one after another, so a deep match under an earlier root wins over a later
// root with that name.
SceneObject* SceneObject::Find(const std::string& name, bool includeInactive) {
    for (auto* root : Engine::Current().Roots())
        if (auto* o = root->FindInDescendants(name, includeInactive)) return o;
    return nullptr;
}

bool SceneObject::IsDescendantOf(const SceneObject* other) const {
    for (const SceneObject* o = _parent; o; o = o->_parent)
        if (o == other) return true;
    return false;
}

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->_parent) o = o->_parent;
    return o;
}

void SceneObject::SetSurvivesLoad(bool survives) {
    if (survives && _parent) SetParent(nullptr);  // only roots survive a load
    _survivesLoad = survives;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner must be set before Sync, since Component::GetComponent goes through it.
    raw->_owner = this;
    _components.push_back(std::move(c));
    Engine::Current().In().Sync(raw);
}

void SceneObject::Walk(bool includeInactive,
                       const std::function<bool(const SceneObject&)>& visit) const {
    WalkImpl(includeInactive, visit);
}

bool SceneObject::WalkImpl(bool includeInactive,
                           const std::function<bool(const SceneObject&)>& visit) const {
    // Returning true for a skipped object lets the walk go on with its siblings; false is kept for
    // a visit that asked to stop, and passes up through every level.
    if (_destroyed || (!includeInactive && !ActiveInHierarchy())) return true;
    if (!visit(*this)) return false;
    // Index loop: a visit may add children.
    for (std::size_t i = 0; i < _children.size(); ++i)
        if (!_children[i]->WalkImpl(includeInactive, visit)) return false;
    return true;
}

Vector3 SceneObject::Position() const {
    return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

// Scales, then rotates, then moves. With the object at (10, 0, 0), scale 2 and no rotation, local
// (3, 0, 0) becomes (16, 0, 0). SetPosition undoes these steps in reverse order, so the two must
// change together.
Vector3 SceneObject::TransformPoint(Vector3 local) const {
    return Position() + Rotation() * Vector3::Scale(local, _localScale);
}

void SceneObject::SetPosition(Vector3 world) {
    if (!_parent) {
        _localPosition = world;
        return;
    }
    Vector3 rel = _parent->Rotation().Inverse() * (world - _parent->Position());
    Vector3 s = _parent->_localScale;
    // An axis with zero scale can't be divided back, so its local coordinate becomes 0.
    _localPosition = {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0,
                      s.z != 0 ? rel.z / s.z : 0};
}

Quaternion SceneObject::Rotation() const {
    return _parent ? _parent->Rotation() * _localRotation : _localRotation;
}

void SceneObject::SetRotation(Quaternion world) {
    // The inverse has to stand on the left, because Rotation() multiplies the parent's rotation
    // from the left and the order matters for quaternions.
    _localRotation = _parent ? _parent->Rotation().Inverse() * world : world;
}

// ---- destruction ----

void Destroy(SceneObject* object) {
    if (!object || object->Destroyed()) return;
    auto& e = Engine::Current();
    // Inside a frame the object is only queued, so Destroyed() still reads false when this call
    // returns.
    if (e.InFrame())
        e.In().destroyObjects.emplace_back(object);
    else
        DestroyNow(object);
}

void Destroy(Component* component) {
    if (!component || !component->IsAlive()) return;
    auto& e = Engine::Current();
    if (e.InFrame())
        e.In().destroyComponents.emplace_back(component);
    else
        DestroyNow(component);
}

void DestroyNow(SceneObject* object) {
    if (!object || object->Destroyed()) return;
    auto& in = Engine::Current().In();
    in.Teardown(object);
    in.DetachObject(object);
}

void DestroyNow(Component* component) {
    if (!component || !component->IsAlive()) return;
    Engine::Current().In().Teardown(component);
}

void Engine::Internals::Teardown(SceneObject* o) {
    if (o->_destroyed) return;
    // Works on copies of both lists, so changes made to them during teardown can't invalidate the
    // loops.
    std::vector<Component*> comps;
    for (auto& c : o->_components) comps.push_back(c.get());
    for (auto* c : comps) Teardown(c);
    std::vector<SceneObject*> kids;
    for (auto& k : o->_children) kids.push_back(k.get());
    for (auto* k : kids) Teardown(k);
    // Marked only after its components and children, so they are torn down while this object still
    // counts as alive. EndLife then makes each Ref to it read as none, even though its memory
    // still exists.
    o->_destroyed = true;
    o->EndLife();
}

void Engine::Internals::DetachObject(SceneObject* o) {
    // Only the top object changes lists; its descendants stay in its _children and go with it.
    Bury(o->_parent ? o->_parent->_children : roots, o, deadObjects);
}

}  // namespace engine
