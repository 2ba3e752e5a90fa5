// Subscriptions end their callbacks when they go, may be released on purpose, and may outlive
// their source; the once-per-engine hook comes back with each new engine.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/Core.h"
#include "engine/input/Input.h"
#include "engine/widgets/Actions.h"
#include "engine/widgets/Localization.h"

using namespace engine;

namespace {

// An event source of the test's own: only it may run or clear its list.
struct Source {
    ActionList<Source> Event;
    void Fire() const { Event.Run(); }
    void Drop() { Event.Clear(); }
};
template <class L>
concept Runnable = requires(const L& list) {
    list.Run();
};
template <class L>
concept Clearable = requires(L& list) {
    list.Clear();
};
// Anyone may subscribe; nobody but the owner fires the event or drops its subscribers.
static_assert(!Runnable<ActionList<Source>> && !Clearable<ActionList<Source>>);

// An engine of the test's own, so that a test can end it before what hooked into it.
struct OwnEngine {
    std::optional<Engine> engine{std::in_place};
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->Step(1.0f / 60.0f);
    }
};

TEST(SubscriptionTest, EndingReleasingAndMovingEngineHooks) {
    OwnEngine e;
    int kept = 0, ended = 0, moved = 0, released = 0;
    Subscription keep = e.engine->AddHook(FramePhase::AfterFrame, [&] { ++kept; });
    {
        Subscription gone = e.engine->AddHook(FramePhase::AfterFrame, [&] { ++ended; });
        e.Step();
    }
    Subscription target = e.engine->AddHook(FramePhase::AfterFrame, [&] { ++moved; });
    Subscription source = std::move(target);
    EXPECT_FALSE(target.Connected());
    EXPECT_TRUE(source.Connected());
    e.engine->AddHook(FramePhase::AfterFrame, [&] { ++released; }).Release();
    e.Step(2);
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(released, 2);  // a released hook lasts as long as its engine

    // Assigning over a subscription ends the one it held.
    source = e.engine->AddHook(FramePhase::AfterFrame, [] {});
    keep.Disconnect();
    EXPECT_FALSE(keep.Connected());
    e.Step();
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(kept, 3);
}

TEST(SubscriptionTest, HooksEndedWhileTheirPhaseRunsDoNotRunAgain) {
    OwnEngine e;
    int first = 0, second = 0, self = 0;
    Subscription secondHook, selfHook;
    Subscription firstHook = e.engine->AddHook(FramePhase::BeforeFrame, [&] {
        ++first;
        secondHook.Disconnect();  // the next hook of this phase, ended before its turn
    });
    secondHook = e.engine->AddHook(FramePhase::BeforeFrame, [&] { ++second; });
    selfHook = e.engine->AddHook(FramePhase::BeforeFrame, [&] {
        ++self;
        selfHook.Disconnect();  // destroys the running callback's stored copy only
    });
    e.Step(3);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(self, 1);
}

// The sources go first: the engine, an action list, the hook inside a gone engine. Ending the
// subscriptions afterwards touches nothing (the sanitizer run checks it).
TEST(SubscriptionTest, SubscriptionsOutlivingTheirSourceEndQuietly) {
    std::vector<Subscription> late;
    int actions = 0;
    {
        OwnEngine e;
        late.push_back(e.engine->AddHook(FramePhase::EndOfFrame, [] {}));
        // A hook holding a subscription to its own engine: ended while the engine is going.
        auto inner =
            std::make_shared<Subscription>(e.engine->AddHook(FramePhase::EndOfFrame, [] {}));
        e.engine->AddHook(FramePhase::EndOfFrame, [inner] {}).Release();
        auto source = std::make_unique<Source>();
        late.push_back(source->Event.Add([&] { ++actions; }));
        source->Fire();
        source.reset();
        e.engine.reset();
    }
    for (auto& s : late) EXPECT_FALSE(s.Connected());
    late.clear();
    EXPECT_EQ(actions, 1);
}

TEST(SubscriptionTest, ActionsAndLanguageListenersEndWithTheirSubscriptions) {
    OwnEngine e;
    Source source;
    int a = 0, b = 0;
    Subscription first = source.Event.Add([&] { ++a; });
    {
        Subscription second = source.Event.Add([&] { ++b; });
        source.Fire();
    }
    EXPECT_EQ(source.Event.Size(), 1u);
    source.Fire();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    source.Drop();  // the list dropped it: ending the subscription later is harmless
    first.Disconnect();

    Localization::Reset();
    Localization::SetText("English", "K", "one");
    Localization::SetText("German", "K", "eins");
    int heard = 0;
    {
        Subscription listening = Localization::AddListener([&] { ++heard; });
        Localization::SetLanguage("German");
    }
    Localization::SetLanguage("English");
    EXPECT_EQ(heard, 1);
    Localization::Reset();
}

TEST(SubscriptionTest, EngineHookSitsInEachEngineOnce) {
    EngineHook hook;
    int runs = 0;
    auto run = [&] { ++runs; };
    {
        OwnEngine e;
        EXPECT_TRUE(hook.Attach(FramePhase::AfterFrame, run));
        EXPECT_FALSE(hook.Attach(FramePhase::AfterFrame, run));
        EXPECT_TRUE(hook.Attached());
        e.Step(2);
        EXPECT_EQ(runs, 2);
    }
    EXPECT_FALSE(hook.Attached());
    {
        OwnEngine e;
        EXPECT_TRUE(hook.Attach(FramePhase::AfterFrame, run));
        e.Step();
        EXPECT_EQ(runs, 3);
        hook.Detach();
        e.Step();
        EXPECT_EQ(runs, 3);
    }
}

// The input hooks its end-of-frame clean-up into each new engine and starts it clean.
TEST(SubscriptionTest, InputStartsCleanInEachNewEngine) {
    {
        OwnEngine e;
        Input::PressKey(Key::A);
        EXPECT_TRUE(Input::GetKeyDown(Key::A));
        e.Step();
        EXPECT_FALSE(Input::GetKeyDown(Key::A));
        EXPECT_TRUE(Input::GetKey(Key::A));
    }
    OwnEngine e;
    EXPECT_FALSE(Input::GetKey(Key::A));
    Input::PressKey(Key::B);
    e.Step();
    EXPECT_FALSE(Input::GetKeyDown(Key::B));
}

TEST(SubscriptionTest, NoEngineIsAnErrorNotANewEngine) {
    ASSERT_FALSE(Engine::HasCurrent());
    LogCapture logs;
    EXPECT_THROW(Engine::Current(), std::logic_error);
    EXPECT_THROW(SceneObject::Create("Orphan"), std::logic_error);
    EXPECT_FALSE(Engine::HasCurrent());
    EXPECT_TRUE(logs.Has(LogLevel::Error, "No engine is running."));
}

}  // namespace
