#pragma once
// The frame loop: the only loop. Step(dt) runs one frame (tests); Run() is the real-time loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Component;

// Moments in a frame at which other engine parts hook in.
enum class FramePhase {
    BeforeFrame,  // input and dispatch, before any OnFrame
    AfterFrame,   // after OnFrame, before routines resume (network completions)
    Render,       // after routines, before OnCameraRendered: the cameras draw the frame
    EndOfFrame,   // after rendering, before queued destruction and scene loads
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    // One frame of `realDelta` seconds (scaled by Time::Scale() for game time).
    void Step(float realDelta);
    // Real-time loop until Quit() or `maxSeconds` of real time; `fps` frames per second.
    void Run(double maxSeconds = -1, float fps = 60.0f);
    void Quit() { _quit = true; }
    bool QuitRequested() const { return _quit; }
    bool InFrame() const { return _inFrame; }

    using HookId = std::uint64_t;
    HookId AddHook(FramePhase phase, std::function<void()> fn);
    void RemoveHook(HookId id);

    // Roots of the active scene followed by the surviving objects.
    std::vector<SceneObject*> Roots() const;
    const std::string& ActiveSceneName() const { return _sceneName; }

    // Scene loading (see Scenes); done at the end of the frame when asked during one.
    void LoadScene(const std::string& name);

    // Counts of what is scheduled, for tests and benchmarks.
    std::size_t FrameComponentCount() const;
    std::size_t SleepingRoutineCount() const { return _gameTimers.size() + _realTimers.size(); }

    // Used by the core only.
    struct Internals;
    Internals& In() { return *_in; }

private:
    friend class SceneObject;
    friend class Component;
    void RunLoad(const std::string& name);
    void ProcessDestroyQueue();

    std::unique_ptr<Internals> _in;
    std::string _sceneName;
    std::string _pendingLoad;
    bool _hasPendingLoad = false;
    bool _inFrame = false;
    bool _quit = false;

    struct Timer {
        double wake;
        std::uint64_t seq;
        std::weak_ptr<RoutineState> state;
        std::uint64_t generation;
        std::coroutine_handle<> leaf;
        std::uint64_t frame;  // the frame it was set in: it never fires in that frame
        bool operator>(const Timer& o) const {
            return wake != o.wake ? wake > o.wake : seq > o.seq;
        }
    };
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> _gameTimers, _realTimers;
    friend void detail::ScheduleGameTime(RoutineState*, std::coroutine_handle<>, double);
    friend void detail::ScheduleRealTime(RoutineState*, std::coroutine_handle<>, double);
};

// The scene registry: a scene is a builder registered by name.
class Scenes {
public:
    using Builder = std::function<void()>;
    static void Register(const std::string& name, Builder builder);
    static bool Has(const std::string& name);
    // Replaces the active scene; objects marked to survive a load are kept.
    static void Load(const std::string& name);
    static const std::string& ActiveName();
    static const Builder* Find(const std::string& name);
};

}  // namespace engine
