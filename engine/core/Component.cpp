/*
 * Moves components through their life. Sync compares whether a component should run with whether
 * it is in the frame list and calls the create, enable and disable hooks on a change; Teardown
 * takes it out for good. Both keep the frame and camera lists, which Engine::Step walks, in step
 * through AddFrame and RemoveFrame. Each component lists its own routines, and one that is running
 * is flagged rather than ended on the spot.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/EngineInternals.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

Component::~Component() {
    // Frames of routines that never ran to an end die with their component.
    for (auto& s : _routines)
        if (s->root) {
            // The handle is cleared before the frame is destroyed, so destructors of the routine's
            // locals find no root left to destroy again.
            auto h = s->root;
            s->root = {};
            h.destroy();
        }
}

void Component::OnFrame() {}

const Operations& Component::OperationTable() {
    static const Operations ops;
    return ops;
}

const Operations& Component::GetOperations() const {
    return OperationTable();
}

const std::string& Component::Name() const {
    return _owner->Name();
}

bool Component::IsActiveAndEnabled() const {
    return !_destroyed && _enabled && _owner->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled || _destroyed) return;
    _enabled = enabled;
    Engine::Current().In().Sync(this);
}

RoutineHandle Component::StartRoutine(Routine routine, RoutineLife life) {
    if (_destroyed || !routine.Valid()) return {};
    const bool endsOnDisable = life == RoutineLife::UntilDisabled;
    if (endsOnDisable && !IsActiveAndEnabled()) return {};
    auto state = std::make_shared<RoutineState>();
    state->owner = this;
    state->endsOnDisable = endsOnDisable;
    state->root = routine.Release();
    state->root.promise().state = state.get();
    // The promise holds only a raw pointer, so this list has to keep the state alive once the
    // method returns.
    _routines.push_back(state);
    // Runs at once up to its first wait, as a call would.
    ResumeRoutine(state.get(), state->root);
    return RoutineHandle(state);
}

void Component::StopRoutine(const RoutineHandle& handle) {
    auto s = handle.State().lock();
    if (!s || s->owner != this) return;
    // A coroutine frame can't be destroyed while it executes, so a running routine is only marked
    // here.
    if (s->running)
        s->cancelled = true;
    else
        FinishRoutine(s.get());
}

void Component::StopAllRoutines() {
    auto copy = _routines;
    for (auto& s : copy) {
        if (s->running)
            s->cancelled = true;
        else
            FinishRoutine(s.get());
    }
}

void Engine::Internals::AddFrame(Component* c) {
    if (c->_frameCall) {
        c->_frameIndex = frameList.size();
        // An unstarted component gets Skip, so OnFrame can't run before OnStart; Engine::Step puts
        // in the real call when it starts the component.
        frameList.push_back({c, c->_started ? c->_frameCall : &Skip});
    }
    if (c->WantsCameraRendered()) cameraList.push_back(c);
}

void Engine::Internals::RemoveFrame(Component* c) {
    // The index alone proves nothing: a component without a frame call keeps index 0, which may be
    // another's place. The entry is blanked, not erased, so the other indices and a loop now
    // running over the list stay valid.
    if (c->_frameIndex < frameList.size() && frameList[c->_frameIndex].component == c) {
        frameList[c->_frameIndex] = {nullptr, &Skip};
        frameListHoles = true;
    }
    for (auto& k : cameraList)
        if (k == c) k = nullptr;
}

void Engine::Internals::Sync(Component* c) {
    if (c->_destroyed) return;
    Ref<Component> self(c);
    if (!c->_created) {
        if (!c->_owner->ActiveInHierarchy()) return;
        if (deferCreate) {
            createQueue.push_back(self);
            return;
        }
        // Set before the hook, so a Sync from inside OnCreate doesn't create it twice.
        c->_created = true;
        c->OnCreate();
        if (!self) return;
    }
    bool run = c->_enabled && c->_owner->ActiveInHierarchy();
    if (run && !c->_inFrameList) {
        c->_inFrameList = true;
        AddFrame(c);
        if (!c->_started && !c->_startPending) {
            c->_startPending = true;
            startList.push_back(c);
        }
        c->OnEnable();
    } else if (!run && c->_inFrameList) {
        c->_inFrameList = false;
        RemoveFrame(c);
        for (auto& s : std::vector<std::shared_ptr<RoutineState>>(c->_routines))
            if (s->endsOnDisable) {
                if (s->running)
                    s->cancelled = true;
                else
                    FinishRoutine(s.get());
            }
        c->OnDisable();
    }
}

void Engine::Internals::Teardown(Component* c) {
    if (c->_destroyed) return;
    Ref<Component> self(c);
    if (c->_inFrameList) {
        c->_inFrameList = false;
        RemoveFrame(c);
        c->OnDisable();
    }
    c->_destroyed = true;
    // A component that never became active had no OnCreate, so it gets no OnDestroy either.
    if (c->_created) c->OnDestroy();
    c->StopAllRoutines();
    for (auto& s : startList)
        if (s == c) s = nullptr;
    c->EndLife();
    // Out of the owner's list now; memory goes at the end of the frame, since the caller may
    // still be running inside this component.
    Bury(c->_owner->_components, c, deadComponents);
}

}  // namespace engine
