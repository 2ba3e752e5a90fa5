#pragma once
// The frame loop: the only loop. Step(dt) runs one frame (tests); Run() is the real-time loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/Subscription.h"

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

    // The running engine. With none, logs an error and throws std::logic_error: every part of
    // the engine needs one, and none is made behind the caller's back.
    static Engine& Current();
    static bool HasCurrent();

    // One frame of `realDelta` seconds (scaled by Time::Scale() for game time).
    void Step(float realDelta);
    // Real-time loop until Quit() or `maxSeconds` of real time; `fps` frames per second.
    void Run(double maxSeconds = -1, float fps = 60.0f);
    void Quit() { _quit = true; }
    bool QuitRequested() const { return _quit; }
    bool InFrame() const { return _inFrame; }

    // Runs `fn` at `phase` of every frame until the subscription ends (or the engine does).
    Subscription AddHook(FramePhase phase, std::function<void()> fn);

    // Roots of the active scene followed by the surviving objects.
    std::vector<SceneObject*> Roots() const;
    const std::string& ActiveSceneName() const { return _sceneName; }

    // Scene loading (see Scenes); done at the end of the frame when asked during one.
    void LoadScene(const std::string& name);

    // Counts of what is scheduled, for tests and benchmarks.
    std::size_t FrameComponentCount() const;
    std::size_t SleepingRoutineCount() const { return _gameTimers.Size() + _realTimers.Size(); }

    // Used by the core only.
    struct Internals;
    Internals& In() { return *_in; }

private:
    friend class SceneObject;
    friend class Component;
    using HookId = std::uint64_t;
    static void RemoveHook(void* engine, std::uint64_t id);
    void RunLoad(const std::string& name);
    void ProcessDestroyQueue();

    std::unique_ptr<Internals> _in;
    // Subscriptions hold the engine through this; it ends first when the engine goes.
    std::shared_ptr<char> _life = std::make_shared<char>(0);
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
        coro::coroutine_handle<> leaf;
        std::uint64_t frame;  // the frame it was set in: it never fires in that frame
        bool operator>(const Timer& o) const {
            return wake != o.wake ? wake > o.wake : seq > o.seq;
        }
    };
    // Routines asleep on one clock, soonest first. A routine that ends asleep leaves its entry
    // (and, through it, its state's memory) behind; once those are as many as the live ones they
    // are swept out in one pass, so ending a sleeper costs constant time on average.
    class TimerQueue {
    public:
        void Push(Timer t);
        const Timer& Top() const { return _items.front(); }
        void Pop();
        bool Empty() const { return _items.empty(); }
        // Routines asleep, those that ended asleep not counted.
        std::size_t Size() const { return _items.size() - _ended; }
        // A routine asleep here has ended.
        void Ended();

    private:
        static bool Stale(const Timer& t);
        std::vector<Timer> _items;  // a heap on std::greater
        std::size_t _ended = 0;
    };
    TimerQueue _gameTimers, _realTimers;
    friend void FinishRoutine(RoutineState*);
    friend void detail::ScheduleGameTime(RoutineState*, coro::coroutine_handle<>, double);
    friend void detail::ScheduleRealTime(RoutineState*, coro::coroutine_handle<>, double);
};

// A subsystem's hook, put into each engine once: Attach() hooks again only when the engine it
// sat in is gone, so a new engine (a new run, a new test) gets it once and an old one keeps none.
class EngineHook {
public:
    // Hooks `fn` into the current engine unless it already sits in a live one. True when it
    // hooked just now: whatever the subsystem kept of an earlier engine is stale. Throws as
    // Engine::Current() does when there is no engine.
    template <class Fn>
    bool Attach(FramePhase phase, Fn&& fn) {
        if (_hook.Connected()) return false;
        _hook = Engine::Current().AddHook(phase, std::function<void()>(std::forward<Fn>(fn)));
        return true;
    }
    bool Attached() const { return _hook.Connected(); }
    void Detach() { _hook.Disconnect(); }

private:
    Subscription _hook;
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
