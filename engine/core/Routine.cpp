/*
 * Keeps suspended coroutines in wait lists and timer heaps, and resumes them from RunRoutines. An
 * awaitable hands its handle to a Schedule function, which stores it with a weak reference to the
 * top-level state and a wait number. When the wait is over, the handle is resumed only if that
 * number is still the state's current one, so entries from older waits can stay queued until they
 * are reached. A routine that has ended or been cancelled goes through FinishRoutine, which
 * destroys its frame and unlinks it from its component.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/EngineInternals.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

// Transfers straight to the awaiting routine, so a parent goes on in the same resume call in which
// its child ends. With no parent, the no-op handle lets leaf.resume() return to ResumeRoutine.
coro::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    if (auto c = h.promise().continuation) return c;
    return coro::noop_coroutine();
}

void Seconds::await_suspend(Routine::Handle h) {
    detail::ScheduleGameTime(h.promise().state, h, Time::GameTime() + seconds);
}

void RealSeconds::await_suspend(Routine::Handle h) {
    detail::ScheduleRealTime(h.promise().state, h, Time::RealTime() + seconds);
}

namespace detail {

std::weak_ptr<RoutineState> WeakOf(RoutineState* s) {
    return s ? s->weak_from_this() : std::weak_ptr<RoutineState>{};
}

std::uint64_t NextGeneration(RoutineState* s) {
    return s ? ++s->waitGeneration : 0;
}

void ScheduleNextFrame(RoutineState* s, coro::coroutine_handle<> leaf) {
    if (!s) return;
    Engine::Current().In().nextFrame.push_back({WeakOf(s), NextGeneration(s), leaf, nullptr});
}

void ScheduleCondition(RoutineState* s, coro::coroutine_handle<> leaf, std::function<bool()> done) {
    if (!s) return;
    Engine::Current().In().conditions.push_back(
        {WeakOf(s), NextGeneration(s), leaf, std::move(done)});
}

void ScheduleGameTime(RoutineState* s, coro::coroutine_handle<> leaf, double wake) {
    if (!s) return;
    auto& e = Engine::Current();
    e._gameTimers.Push(
        {wake, e.In().timerSeq++, WeakOf(s), NextGeneration(s), leaf, Time::Frame()});
    // Tells FinishRoutine which heap still holds an entry if the routine ends before the timer
    // fires.
    s->asleepOn = 1;
}

void ScheduleRealTime(RoutineState* s, coro::coroutine_handle<> leaf, double wake) {
    if (!s) return;
    auto& e = Engine::Current();
    e._realTimers.Push(
        {wake, e.In().timerSeq++, WeakOf(s), NextGeneration(s), leaf, Time::Frame()});
    s->asleepOn = 2;
}

void ScheduleReady(const std::weak_ptr<RoutineState>& s, std::uint64_t generation,
                   coro::coroutine_handle<> leaf) {
    // Uses the number drawn at suspension, so an answer to a wait the routine has already left is
    // dropped.
    Engine::Current().In().ready.push_back({s, generation, leaf, nullptr});
}

}  // namespace detail

void ResumeRoutine(RoutineState* s, coro::coroutine_handle<> leaf) {
    // FinishRoutine removes the owner's reference, so this one keeps the state valid until the
    // function returns.
    auto keep = s->shared_from_this();
    s->asleepOn = 0;
    s->running = true;
    leaf.resume();
    s->running = false;
    // A cancel made while the routine ran takes effect here, once it has suspended: destroying a
    // running coroutine is undefined behaviour.
    if (s->cancelled || !s->root || s->root.done()) FinishRoutine(s);
}

void FinishRoutine(RoutineState* s) {
    auto keep = s->shared_from_this();
    if (s->root) {
        auto root = s->root;
        // Cleared before destroy(), because destructors of the routine's locals may run code that
        // reaches this state again.
        s->root = {};
        if (root.done() && root.promise().error) {
            try {
                std::rethrow_exception(root.promise().error);
            } catch (const std::exception& e) {
                Log::Error(fmt::format("Routine ended with an error: {}", e.what()));
            } catch (...) {
                Log::Error("Routine ended with an unknown error.");
            }
        }
        root.destroy();
    }
    // Its timer reads as stale from here on (no root).
    if (s->asleepOn && Engine::HasCurrent()) {
        auto& e = Engine::Current();
        (s->asleepOn == 1 ? e._gameTimers : e._realTimers).Ended();
    }
    s->asleepOn = 0;
    if (auto* owner = s->owner) {
        auto& list = owner->_routines;
        list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    }
    s->owner = nullptr;
}

void Engine::TimerQueue::Push(Timer t) {
    _items.push_back(std::move(t));
    std::push_heap(_items.begin(), _items.end(), std::greater<Timer>());
}

void Engine::TimerQueue::Pop() {
    // Entries of ended routines were counted by Ended, so popping one takes it off the count.
    if (Stale(_items.front()) && _ended > 0) --_ended;
    std::pop_heap(_items.begin(), _items.end(), std::greater<Timer>());
    _items.pop_back();
}

bool Engine::TimerQueue::Stale(const Timer& t) {
    auto s = t.state.lock();
    return !s || !s->root || s->waitGeneration != t.generation;
}

void Engine::TimerQueue::Ended() {
    ++_ended;
    // A sweep visits the whole heap, so it waits for at least 64 ended entries that make up at
    // least half of it. With 200 timers, 64 ended gives 128 < 200 and returns; 100 ended triggers
    // the sweep.
    if (_ended < 64 || _ended * 2 < _items.size()) return;
    _items.erase(std::remove_if(_items.begin(), _items.end(), Stale), _items.end());
    std::make_heap(_items.begin(), _items.end(), std::greater<Timer>());
    _ended = 0;
}

namespace {
// Resumes a waiting routine if that wait is still the one it is in.
void ResumeWait(const std::weak_ptr<RoutineState>& ws, std::uint64_t generation,
                coro::coroutine_handle<> leaf) {
    auto s = ws.lock();
    // Without a root the frame is gone and the leaf handle dangles, so it must not be resumed.
    if (!s || !s->root || s->waitGeneration != generation) return;
    ResumeRoutine(s.get(), leaf);
}
}  // namespace

void Engine::Internals::RunRoutines() {
    auto& e = Engine::Current();
    // Completions first: a network answer resumes its routine in the frame it arrives.
    for (int round = 0; round < 16 && !ready.empty(); ++round) {
        // A resumed routine may complete another one's wait, which the next round picks up. After
        // 16 rounds the rest stays in ready for the next call.
        auto batch = std::move(ready);
        ready.clear();
        for (auto& w : batch) ResumeWait(w.state, w.generation, w.leaf);
    }

    if (!nextFrame.empty()) {
        // The list is emptied first, so a routine that awaits NextFrame again while resuming is
        // queued for the next call.
        auto batch = std::move(nextFrame);
        nextFrame.clear();
        for (auto& w : batch) ResumeWait(w.state, w.generation, w.leaf);
    }

    if (!conditions.empty()) {
        auto batch = std::move(conditions);
        conditions.clear();
        for (auto& w : batch) {
            auto s = w.state.lock();
            if (!s || !s->root || s->waitGeneration != w.generation) continue;
            bool done = false;
            try {
                done = w.done();
            } catch (const std::exception& ex) {
                Log::Error(fmt::format("Routine condition failed: {}", ex.what()));
                // A throwing condition counts as met; kept in the list, it could fail again every
                // frame.
                done = true;
            }
            if (done)
                ResumeRoutine(s.get(), w.leaf);
            else
                conditions.push_back(std::move(w));
        }
    }

    auto fire = [](auto& heap, double now) {
        // Only timers due now and set in an earlier frame: a wait always lasts at least one frame,
        // also when it was set during this frame's OnFrame or while firing.
        std::vector<Engine::Timer> due, later;
        const auto frame = Time::Frame();
        while (!heap.Empty() && heap.Top().wake <= now) {
            (heap.Top().frame < frame ? due : later).push_back(heap.Top());
            heap.Pop();
        }
        // Pushed back only after the loop; inside it, a timer already due would return to the top
        // and the loop would not end.
        for (auto& t : later) heap.Push(std::move(t));
        for (auto& t : due) ResumeWait(t.state, t.generation, t.leaf);
    };
    fire(e._gameTimers, Time::GameTime());
    fire(e._realTimers, Time::RealTime());
}

}  // namespace engine
