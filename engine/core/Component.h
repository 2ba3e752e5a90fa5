#pragma once
// Components: behaviour attached to a scene object; the engine calls the hooks at fixed moments.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Operations.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Engine;
class Component;

namespace detail {
void VirtualFrameCall(Component* c);
}

class Component : public Tracked {
public:
    Component() = default;
    ~Component() override;

    // When created (or first activated), before any first frame.
    virtual void OnCreate() {}
    // Once, before the component's first frame.
    virtual void OnStart() {}
    // Every frame while active and enabled.
    virtual void OnFrame();
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // After the cameras have rendered, for components that ask for it (WantsCameraRendered).
    virtual void OnCameraRendered() {}
    virtual bool WantsCameraRendered() const { return false; }

    // The operations handlers may call by name; a type publishes its own with OperationTable().
    virtual const Operations& GetOperations() const;
    static const Operations& OperationTable();

    SceneObject& Owner() const { return *_owner; }
    SceneObject* OwnerPtr() const { return _owner; }
    const std::string& Name() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool Started() const { return _started; }

    // Routines owned by this component.
    // An UntilDisabled routine started while the component is not active and enabled never runs.
    RoutineHandle StartRoutine(Routine routine, RoutineLife life = RoutineLife::UntilDestroyed);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();
    std::size_t RunningRoutines() const { return _routines.size(); }

    // Shortcuts to the owner.
    template <class T>
    T* GetComponent() const;

private:
    friend class SceneObject;
    friend class Engine;
    friend struct Engine::Internals;
    friend void FinishRoutine(RoutineState*);

    SceneObject* _owner = nullptr;
    bool _enabled = true;
    bool _created = false;
    bool _started = false;
    bool _inFrameList = false;
    bool _destroyed = false;
    bool _startPending = false;
    std::size_t _frameIndex = 0;
    // How the frame loop calls OnFrame (see FrameCallOf); none when the type has no OnFrame of
    // its own, and then it takes no place in the loop.
    void (*_frameCall)(Component*) = &detail::VirtualFrameCall;
    std::vector<std::shared_ptr<RoutineState>> _routines;
};

inline void detail::VirtualFrameCall(Component* c) {
    c->OnFrame();
}

// The frame call for components made as a T (so of dynamic type T): T's own OnFrame called
// directly, which spares the loop reading each component to find it; an OnFrame that is not
// public here goes through the virtual call.
template <class T>
constexpr void (*FrameCallOf())(Component*) {
    if constexpr (requires { &T::OnFrame; }) {
        if constexpr (std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>)
            return nullptr;
        else
            return [](Component* c) { static_cast<T*>(c)->T::OnFrame(); };
    } else {
        return &detail::VirtualFrameCall;
    }
}

}  // namespace engine
