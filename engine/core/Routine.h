#pragma once
// Routines: coroutines owned by a component, resumed by the engine on the main thread.
//
//   Routine Blink(float step) {
//       while (true) { Flip(); co_await Seconds(step); }
//   }
//   StartRoutine(Blink(0.25f));
//
// A routine ends when it returns, when StopRoutine/StopAllRoutines is called, or when its
// component is destroyed; its frame (and every local in it) is destroyed then.
//
// g++ 12 destroys some non-trivial temporaries inside a co_await expression twice. A lambda that
// captures only `this` or plain values is safe; one that captures a Ref, a string or a shared_ptr
// must be named first:  Until ready([ref] { return !ref; }); co_await ready;
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/core/Coroutine.h"

namespace engine {

class Component;
struct RoutineState;

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        coro::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        coro::coroutine_handle<> continuation;  // the routine awaiting this one, if any
        RoutineState* state = nullptr;          // the owning top-level routine
        std::exception_ptr error;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (_h) _h.destroy();
    }

    bool Valid() const { return bool(_h); }
    Handle Release() { return std::exchange(_h, {}); }

    // Awaiting a routine runs it inside the awaiting one; the awaiter resumes when it ends.
    bool await_ready() const noexcept { return !_h || _h.done(); }
    coro::coroutine_handle<> await_suspend(Handle parent) noexcept {
        _h.promise().continuation = parent;
        _h.promise().state = parent.promise().state;
        return _h;
    }
    void await_resume() {
        if (_h && _h.promise().error) std::rethrow_exception(_h.promise().error);
    }

private:
    Handle _h;
};

// What the scheduler keeps of one top-level routine.
struct RoutineState : std::enable_shared_from_this<RoutineState> {
    Component* owner = nullptr;
    Routine::Handle root;
    std::uint64_t waitGeneration = 0;
    bool running = false;
    bool cancelled = false;
    bool endsOnDisable = false;
    // The clock whose timer it sleeps on, if any: 1 game time, 2 real time.
    std::uint8_t asleepOn = 0;
};

// How long a routine may outlive changes to its component: by default until the component is
// destroyed; UntilDisabled also ends it when the component is disabled or its object deactivated.
enum class RoutineLife { UntilDestroyed, UntilDisabled };

// Lets a caller stop a routine it started; reads as finished once the routine has ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : _state(std::move(s)) {}
    bool Running() const { return !_state.expired(); }
    std::weak_ptr<RoutineState> State() const { return _state; }

private:
    std::weak_ptr<RoutineState> _state;
};

namespace detail {
// Scheduler entry points used by the awaitables; `leaf` is the coroutine to resume.
void ScheduleNextFrame(RoutineState* s, coro::coroutine_handle<> leaf);
void ScheduleGameTime(RoutineState* s, coro::coroutine_handle<> leaf, double wake);
void ScheduleRealTime(RoutineState* s, coro::coroutine_handle<> leaf, double wake);
void ScheduleCondition(RoutineState* s, coro::coroutine_handle<> leaf, std::function<bool()> done);
std::weak_ptr<RoutineState> WeakOf(RoutineState* s);
std::uint64_t NextGeneration(RoutineState* s);
void ScheduleReady(const std::weak_ptr<RoutineState>& s, std::uint64_t generation,
                   coro::coroutine_handle<> leaf);
}  // namespace detail

// co_await NextFrame(): resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::ScheduleNextFrame(h.promise().state, h); }
    void await_resume() const noexcept {}
};

// co_await Seconds(s): resume once s seconds of game time have passed (at least one frame).
struct Seconds {
    explicit Seconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// co_await RealSeconds(s): as Seconds, in real time, unaffected by the time scale.
struct RealSeconds {
    explicit RealSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// co_await Until(pred): go on at once if pred holds, else at the first frame where it does.
struct Until {
    explicit Until(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
    bool await_ready() const { return pred(); }
    void await_suspend(Routine::Handle h) { detail::ScheduleCondition(h.promise().state, h, pred); }
    void await_resume() const noexcept {}
};

// co_await While(pred): wait as long as pred holds.
struct While {
    explicit While(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
    bool await_ready() const { return !pred(); }
    void await_suspend(Routine::Handle h) {
        auto p = pred;
        detail::ScheduleCondition(h.promise().state, h, [p] { return !p(); });
    }
    void await_resume() const noexcept {}
};

// An external completion: a producer calls Complete(value) on the main thread; the awaiting
// routine resumes inside the frame loop. Completing after the routine has gone is harmless.
template <class T>
class Completion {
    struct Shared {
        std::optional<T> value;
        coro::coroutine_handle<> waiter;
        std::weak_ptr<RoutineState> state;
        std::uint64_t generation = 0;
    };

public:
    Completion() : _s(std::make_shared<Shared>()) {}

    void Complete(T value) {
        if (_s->value) return;
        _s->value = std::move(value);
        if (_s->waiter) detail::ScheduleReady(_s->state, _s->generation, _s->waiter);
        _s->waiter = {};
    }
    bool Done() const { return _s->value.has_value(); }

    struct Awaiter {
        std::shared_ptr<Shared> s;
        bool await_ready() const noexcept { return s->value.has_value(); }
        void await_suspend(Routine::Handle h) {
            s->waiter = h;
            s->state = detail::WeakOf(h.promise().state);
            s->generation = detail::NextGeneration(h.promise().state);
        }
        T await_resume() { return std::move(*s->value); }
    };
    Awaiter operator co_await() const { return Awaiter{_s}; }

private:
    std::shared_ptr<Shared> _s;
};

}  // namespace engine
