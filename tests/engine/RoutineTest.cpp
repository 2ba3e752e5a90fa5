/*
 * Checks how coroutines started on a component are resumed, nested, stopped and cleaned up by the
 * engine's frame loop. Host supplies most of the routines; the tests start them with StartRoutine,
 * move game time on with Step or RunUntil, and read the outcome from a log, a counter or the
 * running and sleeping counts. A routine runs at once up to its first wait, and what follows waits
 * for a later step. A routine given a test's local counter must be ended before that test returns.
 */
#include <gtest/gtest.h>

#include "Harness.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

// Log entries mark the points a routine has passed, so the last entry tells a test where the
// routine is suspended.
struct Host : Component {
    std::vector<std::string> log;
    bool flag = false;

    Routine Waits() {
        log.push_back("begin");
        co_await NextFrame();
        log.push_back("frame");
        co_await Seconds(1.0);
        log.push_back("second");
        co_await Until([this] { return flag; });
        log.push_back("until");
        co_await While([this] { return flag; });
        log.push_back("while");
    }
    Routine Child(int n) {
        co_await Seconds(0.5);
        log.push_back("child" + std::to_string(n));
    }
    Routine Parent() {
        co_await Child(1);
        co_await Child(2);
        log.push_back("parent");
    }
    // The wait comes first so that the exception is thrown while a step resumes the routine, not
    // inside the StartRoutine call.
    Routine Throws() {
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
    Routine Forever(int* counter) {
        // The loop never finishes, so this destructor runs only when the suspended coroutine frame
        // is destroyed. Adding 100 sets that apart from the few ticks of the loop.
        struct Guard {
            int* c;
            ~Guard() { (*c) += 100; }
        } g{counter};
        while (true) {
            co_await Seconds(0.1);
            (*counter)++;
        }
    }
    // The completion is taken by value, yet completing the caller's object resumes this routine:
    // the copies share one state.
    Routine Awaits(Completion<int> c) {
        int v = co_await c;
        log.push_back("got" + std::to_string(v));
    }
};

using RoutineTest = EngineTest;

TEST_F(RoutineTest, AwaitablesResumeAtTheRightMoments) {
    auto* h = SceneObject::Create("H")->AddComponent<Host>();
    h->StartRoutine(h->Waits());
    EXPECT_EQ(h->log, std::vector<std::string>{"begin"});
    Step();
    EXPECT_EQ(h->log.back(), "frame");
    Step(30, 1.0f / 60);
    EXPECT_EQ(h->log.back(), "frame");
    // With the 30 frames before, this makes 61 frames of 1/60 s, one more than a second needs, so
    // rounding can't leave the wait just short.
    Step(31, 1.0f / 60);
    EXPECT_EQ(h->log.back(), "second");
    Step(5);
    EXPECT_EQ(h->log.back(), "second");
    h->flag = true;
    Step();
    EXPECT_EQ(h->log.back(), "until");
    Step(3);
    EXPECT_EQ(h->log.back(), "until");
    h->flag = false;
    Step();
    EXPECT_EQ(h->log.back(), "while");
    EXPECT_EQ(h->RunningRoutines(), 0u);
}

TEST_F(RoutineTest, NestedRoutinesRunInsideTheirParent) {
    auto* h = SceneObject::Create("H")->AddComponent<Host>();
    h->StartRoutine(h->Parent());
    RunUntil([&] { return h->RunningRoutines() == 0; }, 5);
    EXPECT_EQ(h->log, (std::vector<std::string>{"child1", "child2", "parent"}));
    // The children run one after the other, so 0.5 s and 0.5 s add up to 1.0 s; the tolerance
    // allows for waits that end on a frame.
    EXPECT_NEAR(Time::GameTime(), 1.0, 0.05);
}

TEST_F(RoutineTest, DestroyingTheComponentEndsItsRoutinesAndFreesTheirFrames) {
    int counter = 0;
    auto* obj = SceneObject::Create("H");
    auto* h = obj->AddComponent<Host>();
    h->StartRoutine(h->Forever(&counter));
    Step(30, 0.01f);  // 0.3 s
    // Three waits of 0.1 s fit into 0.3 s, but a wake falls on a frame and may come late, so two
    // are enough.
    EXPECT_GE(counter, 2);
    EXPECT_EQ(Engine().SleepingRoutineCount(), 1u);
    DestroyNow(obj);
    EXPECT_GE(counter, 100);  // the guard inside the routine ran
    int after = counter;
    Step(100, 0.01f);
    EXPECT_EQ(counter, after);
}

TEST_F(RoutineTest, StopRoutineAndErrorsAreContained) {
    int counter = 0;
    auto* h = SceneObject::Create("H")->AddComponent<Host>();
    auto handle = h->StartRoutine(h->Forever(&counter));
    h->StartRoutine(h->Throws());
    Step(2);
    EXPECT_TRUE(logs.HasSubstring("boom"));
    EXPECT_TRUE(handle.Running());
    // Stopping destroys the frame before the call returns: the guard's 100 is there without
    // another step.
    h->StopRoutine(handle);
    EXPECT_FALSE(handle.Running());
    EXPECT_GE(counter, 100);
    EXPECT_EQ(h->RunningRoutines(), 0u);
}

TEST_F(RoutineTest, ExternalCompletionResumesInsideTheFrameLoop) {
    auto* h = SceneObject::Create("H")->AddComponent<Host>();
    Completion<int> c;
    h->StartRoutine(h->Awaits(c));
    c.Complete(42);
    EXPECT_TRUE(h->log.empty());  // not resumed from the producer's call
    Step();
    EXPECT_EQ(h->log, std::vector<std::string>{"got42"});

    // Completing after the owner has gone is harmless.
    Completion<int> late;
    auto* obj = SceneObject::Create("G");
    auto* g = obj->AddComponent<Host>();
    g->StartRoutine(g->Awaits(late));
    DestroyNow(obj);
    late.Complete(1);
    Step();
}

TEST_F(RoutineTest, UntilDisabledRoutinesEndWithTheComponentsDisabling) {
    int counter = 0;
    auto* obj = SceneObject::Create("H");
    auto* h = obj->AddComponent<Host>();
    auto keeps = h->StartRoutine(h->Forever(&counter));
    auto ends = h->StartRoutine(h->Forever(&counter), RoutineLife::UntilDisabled);
    EXPECT_TRUE(ends.Running());
    obj->SetActive(false);  // deactivating the object disables the component too
    EXPECT_FALSE(ends.Running());
    EXPECT_TRUE(keeps.Running());
    // Not started at all on a component that isn't running.
    EXPECT_FALSE(h->StartRoutine(h->Forever(&counter), RoutineLife::UntilDisabled).Running());
    obj->SetActive(true);
    h->SetEnabled(false);
    // Reactivating the object didn't revive the ended routine. The one left has the default life,
    // which outlasts both ways of disabling.
    EXPECT_EQ(h->RunningRoutines(), 1u);
    DestroyNow(obj);  // the routines write to `counter`, which dies with this test
}

TEST_F(RoutineTest, AZeroSecondWaitSetDuringAFrameLastsUntilTheNext) {
    struct Waiter : Component {
        int resumed = 0;
        bool started = false;
        Routine Wait() {
            co_await Seconds(0);
            resumed++;
        }
        void OnFrame() override {
            // Started from OnFrame, the wait is already due in the frame that sets it, which is
            // the case under test. The flag keeps it to one routine.
            if (!started) StartRoutine(Wait()), started = true;
        }
    };
    auto* w = SceneObject::Create("W")->AddComponent<Waiter>();
    Step();
    EXPECT_EQ(w->resumed, 0);
    Step();
    EXPECT_EQ(w->resumed, 1);
}

TEST_F(RoutineTest, SleepingRoutinesAreNotScannedEachFrame) {
    auto* h = SceneObject::Create("H")->AddComponent<Host>();
    int counter = 0;
    for (int i = 0; i < 50; ++i) h->StartRoutine(h->Forever(&counter));
    EXPECT_EQ(Engine().SleepingRoutineCount(), 50u);
    Step(1, 0.05f);
    EXPECT_EQ(counter, 0);
    Step(1, 0.06f);
    EXPECT_EQ(counter, 50);
    DestroyNow(h->OwnerPtr());  // the routines write to `counter`, which dies with this test
}

TEST_F(RoutineTest, RoutinesEndedAsleepLeaveNoTimersBehind) {
    auto* h = SceneObject::Create("H")->AddComponent<Host>();
    auto* other = SceneObject::Create("O")->AddComponent<Host>();
    int counter = 0;
    for (int i = 0; i < 30; ++i) other->StartRoutine(other->Forever(&counter));
    // Far more long sleepers stopped than live ones: their timers go, the live ones still fire.
    for (int turn = 0; turn < 5; ++turn) {
        // These sleep for 0.5 s and are stopped before any step, so each turn adds 200 timers and
        // must leave only the other component's 30.
        for (int i = 0; i < 200; ++i) h->StartRoutine(h->Child(i));
        h->StopAllRoutines();
        EXPECT_EQ(Engine().SleepingRoutineCount(), 30u);
    }
    DestroyNow(h->OwnerPtr());
    EXPECT_EQ(Engine().SleepingRoutineCount(), 30u);
    Step(1, 0.11f);
    EXPECT_EQ(counter, 30);
    EXPECT_TRUE(other->log.empty());
    DestroyNow(other->OwnerPtr());
    EXPECT_EQ(Engine().SleepingRoutineCount(), 0u);
}

}  // namespace
