/*
 * Runs the frame loop and replaces scenes. Step goes through time, start hooks, frame calls,
 * routines, camera callbacks and the phase hooks in a fixed order, and leaves queued destruction,
 * a pending scene load and the freeing of dead components and objects to the end. Lists may change
 * while they are walked, so those loops go by index and removal leaves empty entries to be swept
 * later. Scene builders sit in a process-wide registry; the other state belongs to the current
 * engine.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

#include "engine/core/EngineInternals.h"
#include "engine/core/Log.h"
#include "engine/core/Memory.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
Engine* g_current = nullptr;

std::map<std::string, Scenes::Builder>& Registry() {
    // Built on first use, so a scene can register from a static initialiser in another source
    // file.
    static std::map<std::string, Scenes::Builder> r;
    return r;
}
}  // namespace

Engine::Engine() : _in(std::make_unique<Internals>()) {
    if (g_current) Log::Error("A second engine was created while one is running.");
    g_current = this;
    Time::Reset();
}

Engine::~Engine() {
    // From here on, subscriptions that end (in the hooks torn down below, too) leave us alone.
    _life.reset();
    auto roots = Roots();
    for (auto* r : roots) _in->Teardown(r);
    _in->deadComponents.clear();
    _in->deadObjects.clear();
    _in->roots.clear();
    // Cleared last, so hooks called by the teardown above can still reach Engine::Current().
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current() {
    if (!g_current) {
        Log::Error("No engine is running.");
        throw std::logic_error(
            "No engine is running: create an engine before using scenes, "
            "routines, hooks or input.");
    }
    return *g_current;
}

bool Engine::HasCurrent() {
    return g_current != nullptr;
}

std::vector<SceneObject*> Engine::Roots() const {
    std::vector<SceneObject*> out;
    out.reserve(_in->roots.size());
    // Two passes put the objects that survive a load last, so the destructor tears down the
    // scene's own objects before them.
    for (auto& r : _in->roots)
        if (!r->_survivesLoad) out.push_back(r.get());
    for (auto& r : _in->roots)
        if (r->_survivesLoad) out.push_back(r.get());
    return out;
}

std::size_t Engine::FrameComponentCount() const {
    return std::count_if(_in->frameList.begin(), _in->frameList.end(),
                         [](const Internals::FrameEntry& e) { return e.component != nullptr; });
}

Subscription Engine::AddHook(FramePhase phase, std::function<void()> fn) {
    HookId id = _in->nextHook++;
    _in->hooks.push_back({id, phase, std::move(fn)});
    return Subscription(std::shared_ptr<void>(_life, this), &Engine::RemoveHook, id);
}

void Engine::RemoveHook(void* engine, std::uint64_t id) {
    // Emptied, not erased: the hooks may be running; RunHooks drops empty ones afterwards. The
    // callback is destroyed after the loop, as what it holds may add or end hooks too.
    std::function<void()> fn;
    for (auto& h : static_cast<Engine*>(engine)->_in->hooks)
        if (h.id == id) {
            fn = std::move(h.fn);
            h.fn = nullptr;
            break;
        }
}

void Engine::Internals::RunHooks(FramePhase phase) {
    // By index with the size read anew, since a hook may add others and move the vector; one added
    // for this phase runs in this same pass.
    for (std::size_t i = 0; i < hooks.size(); ++i)
        if (hooks[i].phase == phase && hooks[i].fn) {
            auto fn = hooks[i].fn;  // the hook may remove itself
            fn();
        }
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const Hook& h) { return !h.fn; }),
                hooks.end());
}

void Engine::Internals::CompactFrameList() {
    if (!frameListHoles) return;
    frameList.erase(std::remove_if(frameList.begin(), frameList.end(),
                                   [](const FrameEntry& e) { return !e.component; }),
                    frameList.end());
    // Step and RemoveFrame find entries by index: when [A, hole, C] shrinks, C has to go from 2 to
    // 1.
    for (std::size_t i = 0; i < frameList.size(); ++i) frameList[i].component->_frameIndex = i;
    frameListHoles = false;
}

void Engine::Step(float realDelta) {
    if (_inFrame) {
        Log::Error("Engine::Step called from inside a frame; ignored.");
        return;
    }
    _inFrame = true;
    auto& in = *_in;
    Time::Advance(realDelta);

    in.RunHooks(FramePhase::BeforeFrame);

    // Start hooks, once, for components that are ready; the others wait for activation.
    if (!in.startList.empty()) {
        std::vector<Component*> pending;
        // Components that become ready during an OnStart land in the emptied startList and start
        // next frame.
        pending.swap(in.startList);
        for (auto* c : pending) {
            // Teardown blanks entries in startList but not in this local list, so the destroyed
            // flag is checked too; the memory lasts until the end of the frame.
            if (!c || c->_destroyed) continue;
            if (c->_inFrameList && !c->_started) {
                c->_started = true;
                if (c->_frameIndex < in.frameList.size() &&
                    in.frameList[c->_frameIndex].component == c)
                    in.frameList[c->_frameIndex].call = c->_frameCall;
                c->_startPending = false;
                c->OnStart();
            } else if (!c->_started) {
                // _startPending stays true while it waits, so Sync doesn't list it a second time.
                in.startList.push_back(c);
            }
        }
    }

    // The count is fixed at the start, so an entry added during the pass, also by switching a
    // component off and on, gets its first call next frame.
    for (std::size_t i = 0, n = in.frameList.size(); i < n; ++i) {
        const Internals::FrameEntry e = in.frameList[i];  // the call may grow the list
        e.call(e.component);
    }

    in.RunHooks(FramePhase::AfterFrame);
    in.RunRoutines();

    in.RunHooks(FramePhase::Render);
    for (std::size_t i = 0; i < in.cameraList.size(); ++i)
        if (Component* c = in.cameraList[i]) c->OnCameraRendered();
    in.cameraList.erase(std::remove(in.cameraList.begin(), in.cameraList.end(), nullptr),
                        in.cameraList.end());

    in.RunHooks(FramePhase::EndOfFrame);
    ProcessDestroyQueue();
    if (_hasPendingLoad) {
        // Cleared first, so a load requested by the new scene's builder is kept for the next
        // frame.
        _hasPendingLoad = false;
        RunLoad(_pendingLoad);
    }
    in.CompactFrameList();
    _inFrame = false;
    in.deadComponents.clear();
    in.deadObjects.clear();
}

void Engine::ProcessDestroyQueue() {
    // Destruction may queue more destruction; go until the queues are empty.
    while (!_in->destroyComponents.empty() || !_in->destroyObjects.empty()) {
        // Taken out whole, so hooks can queue more without disturbing these loops. The references
        // are tested because an earlier destruction may have ended a later entry.
        auto comps = std::move(_in->destroyComponents);
        auto objs = std::move(_in->destroyObjects);
        _in->destroyComponents.clear();
        _in->destroyObjects.clear();
        for (auto& c : comps)
            if (c) DestroyNow(c.Get());
        for (auto& o : objs)
            if (o) DestroyNow(o.Get());
    }
}

void Engine::Run(double maxSeconds, float fps) {
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration<double>(1.0 / std::max(1.0f, fps));
    const auto start = clock::now();
    auto last = start;
    while (!_quit) {
        auto now = clock::now();
        // After a stall of two seconds the frame advances by 0.1 s instead of leaping ahead.
        float dt = std::min(0.1f, float(std::chrono::duration<double>(now - last).count()));
        last = now;
        Step(dt);
        if (maxSeconds >= 0 &&
            std::chrono::duration<double>(clock::now() - start).count() >= maxSeconds)
            break;
        // A frame that asked to quit ends the loop now, not a frame's pacing later.
        if (_quit) break;
        // Counted from the frame's start: at 50 fps a step of 5 ms leaves 15 ms of sleep, and one
        // over 20 ms leaves none.
        std::this_thread::sleep_until(now + frame);
    }
}

void Engine::LoadScene(const std::string& name) {
    if (_inFrame) {
        // A later request in the same frame replaces this one.
        _pendingLoad = name;
        _hasPendingLoad = true;
    } else {
        RunLoad(name);
    }
}

void Engine::RunLoad(const std::string& name) {
    const Scenes::Builder* builder = Scenes::Find(name);
    // Checked before anything is destroyed, so an unknown name leaves the current scene in place.
    if (!builder) {
        Log::Error(
            fmt::format("Scene '{}' couldn't be loaded: it is not registered.", Escaped(name)));
        return;
    }
    Scenes::Builder build = *builder;  // the builder may register scenes
    for (auto* r : Roots())
        if (!r->_survivesLoad) DestroyNow(r);
    ReturnFreedMemory();
    _sceneName = name;
    // Every object of the new scene exists before any of its components is created.
    _in->deferCreate = true;
    build();
    // Switched off before the queue is worked through, or Sync would only queue each component
    // again.
    _in->deferCreate = false;
    auto queue = std::move(_in->createQueue);
    _in->createQueue.clear();
    for (auto& c : queue)
        if (c) _in->Sync(c.Get());
}

void Scenes::Register(const std::string& name, Builder builder) {
    Registry()[name] = std::move(builder);
}
bool Scenes::Has(const std::string& name) {
    return Registry().count(name) > 0;
}
const Scenes::Builder* Scenes::Find(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}
void Scenes::Load(const std::string& name) {
    Engine::Current().LoadScene(name);
}
const std::string& Scenes::ActiveName() {
    return Engine::Current().ActiveSceneName();
}

}  // namespace engine
