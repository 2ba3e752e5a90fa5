#pragma once
// What the core's files share about the engine's lists; not for use outside engine/core.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

namespace engine {

struct Engine::Internals {
    std::vector<std::unique_ptr<SceneObject>> roots;
    // Components that run every frame; slots of removed ones are emptied and compacted later,
    // so a component may be enabled or destroyed while the list is being walked. Each slot holds
    // the call to make: the component's own OnFrame once it has started, else one that does
    // nothing, so the walk reads only this list and tests nothing.
    struct FrameEntry {
        Component* component;
        void (*call)(Component*);
    };
    static void Skip(Component*) {}
    std::vector<FrameEntry> frameList;
    bool frameListHoles = false;
    std::vector<Component*> startList;
    std::vector<Component*> cameraList;
    std::vector<Ref<SceneObject>> destroyObjects;
    std::vector<Ref<Component>> destroyComponents;
    // Torn-down objects whose memory is freed at a safe point (end of frame).
    std::vector<std::unique_ptr<SceneObject>> deadObjects;
    std::vector<std::unique_ptr<Component>> deadComponents;
    // Moves `item` out of `list` into `dead`, to be freed at the end of the frame.
    template <class T>
    static void Bury(std::vector<std::unique_ptr<T>>& list, const T* item,
                     std::vector<std::unique_ptr<T>>& dead) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == item) {
                dead.push_back(std::move(*it));
                list.erase(it);
                return;
            }
    }

    struct Hook {
        HookId id;
        FramePhase phase;
        std::function<void()> fn;
    };
    std::vector<Hook> hooks;
    HookId nextHook = 1;

    struct Wait {
        std::weak_ptr<RoutineState> state;
        std::uint64_t generation;
        coro::coroutine_handle<> leaf;
        std::function<bool()> done;
    };
    std::vector<Wait> nextFrame, conditions, ready;
    std::uint64_t timerSeq = 0;

    bool deferCreate = false;
    std::vector<Ref<Component>> createQueue;

    // Brings a component's created/enabled state in line with its object and flag.
    void Sync(Component* c);
    void AddFrame(Component* c);
    void RemoveFrame(Component* c);
    void Teardown(SceneObject* o);
    void Teardown(Component* c);
    void DetachObject(SceneObject* o);
    void CompactFrameList();
    void RunHooks(FramePhase phase);
    void RunRoutines();
};

void ResumeRoutine(RoutineState* s, coro::coroutine_handle<> leaf);
void FinishRoutine(RoutineState* s);

}  // namespace engine
