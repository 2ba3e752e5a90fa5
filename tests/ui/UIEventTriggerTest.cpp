/*
 * Drives a UIEventTrigger from both ends: handlers are bound to its lists, notifications are sent
 * through InputDispatcher or the simulated mouse, and a Probe records which operations were
 * called. SetUp builds two buttons and the probe, and Take hands over the record and empties it,
 * so a check sees only the calls since the previous one. The order inside a test matters, because
 * lists, collider state and log entries carry over from one step to the next.
 */
#include <functional>

#include "UiFixture.h"

using namespace engine;

namespace {

class TriggerTest : public UiTest {
protected:
    UIEventTrigger* a = nullptr;
    UIEventTrigger* b = nullptr;
    Probe* probe = nullptr;

    void SetUp() override {
        UiTest::SetUp();
        LoadScene([&] {
            a = Button("A", {0, 0, 100, 100});
            b = Button("B", {200, 0, 100, 100});
            probe = SceneObject::Create("Probe")->AddComponent<Probe>();
        });
        Step();
    }
    std::vector<std::string> Take() { return std::exchange(probe->calls, {}); }
};

TEST_F(TriggerTest, EveryNotificationFiresItsListAndTheColliderGatesAllButTheDrags) {
    struct Row {
        const char* notification;
        EventHandlerList UIEventTrigger::*list;
        std::function<void(SceneObject*)> send;
        // True only for drag start, drag end and drag; drag over and drag out are gated by the
        // collider like the clicks.
        bool firesWithColliderOff;
    };
    SceneObject* other = &b->Owner();
    const Row rows[] = {
        {"hover over", &UIEventTrigger::onHoverOver,
         [](SceneObject* o) { InputDispatcher::SendHover(o, true); }, false},
        {"hover out", &UIEventTrigger::onHoverOut,
         [](SceneObject* o) { InputDispatcher::SendHover(o, false); }, false},
        {"press", &UIEventTrigger::onPress,
         [](SceneObject* o) { InputDispatcher::SendPress(o, true); }, false},
        {"release", &UIEventTrigger::onRelease,
         [](SceneObject* o) { InputDispatcher::SendPress(o, false); }, false},
        {"select", &UIEventTrigger::onSelect,
         [](SceneObject* o) { InputDispatcher::SendSelect(o, true); }, false},
        {"deselect", &UIEventTrigger::onDeselect,
         [](SceneObject* o) { InputDispatcher::SendSelect(o, false); }, false},
        {"click", &UIEventTrigger::onClick, [](SceneObject* o) { InputDispatcher::SendClick(o); },
         false},
        {"double click", &UIEventTrigger::onDoubleClick,
         [](SceneObject* o) { InputDispatcher::SendDoubleClick(o); }, false},
        {"drag over", &UIEventTrigger::onDragOver,
         [other](SceneObject* o) { InputDispatcher::SendDragOver(o, other); }, false},
        {"drag out", &UIEventTrigger::onDragOut,
         [other](SceneObject* o) { InputDispatcher::SendDragOut(o, other); }, false},
        {"drag start", &UIEventTrigger::onDragStart,
         [](SceneObject* o) { InputDispatcher::SendDragStart(o); }, true},
        {"drag end", &UIEventTrigger::onDragEnd,
         [](SceneObject* o) { InputDispatcher::SendDragEnd(o); }, true},
        {"drag", &UIEventTrigger::onDrag,
         [](SceneObject* o) {
             InputDispatcher::SendDrag(o, {1, 1});
         },
         true},
    };
    for (auto& row : rows) {
        (a->*row.list).emplace_back(Ref<Component>(probe), "Hit");
        // The row's list holds the one handler and the other twelve are empty, so a single Hit
        // proves that the notification reached this list, and reached it once.
        row.send(&a->Owner());
        EXPECT_EQ(Take(), std::vector<std::string>{"Hit"}) << row.notification;
        // Only this list fired: every other list is still empty.
        for (auto& r : rows)
            if (r.list != row.list) {
                EXPECT_TRUE((a->*r.list).empty());
            }
        a->GetComponent<BoxCollider>()->SetEnabled(false);
        row.send(&a->Owner());
        EXPECT_EQ(Take().size(), row.firesWithColliderOff ? 1u : 0u)
            << row.notification << " with the collider off";
        // The rows share one trigger, so its state is restored here: with the collider still off a
        // gated row would fail its first check, and a leftover handler would break the emptiness
        // check.
        a->GetComponent<BoxCollider>()->SetEnabled(true);
        (a->*row.list).clear();
    }
    // No 3D collider: the 2D one decides; neither: no gated notification fires.
    DestroyNow(a->GetComponent<BoxCollider>());
    a->Add("", probe, "Hit");
    InputDispatcher::SendClick(&a->Owner());
    EXPECT_TRUE(Take().empty());
    a->Owner().AddComponent<FlatCollider>();
    EXPECT_TRUE(a->isColliderEnabled());
    InputDispatcher::SendClick(&a->Owner());
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(TriggerTest, EventTypeNamesBindAndRemoveExactlyAsTheTableSays) {
    struct Row {
        const char* name;
        EventHandlerList UIEventTrigger::*list;  // null: binds nothing
        bool removable;
    };
    // Names match by exact case, and the two drag names differ in it: onDragOver and OnDragOut
    // bind, while OnDragOver and onDragOut do not.
    const Row rows[] = {
        {"", &UIEventTrigger::onClick, false},
        {"onClick", &UIEventTrigger::onClick, true},
        {"onHoverOver", &UIEventTrigger::onHoverOver, true},
        {"onHoverOut", &UIEventTrigger::onHoverOut, true},
        {"onPress", &UIEventTrigger::onPress, true},
        {"onRelease", &UIEventTrigger::onRelease, true},
        {"onSelect", &UIEventTrigger::onSelect, true},
        {"onDeselect", &UIEventTrigger::onDeselect, true},
        {"onDoubleClick", &UIEventTrigger::onDoubleClick, true},
        {"onDragOver", &UIEventTrigger::onDragOver, false},
        {"OnDragOut", &UIEventTrigger::onDragOut, false},
        {"onDragOut", nullptr, false},
        {"OnDragOver", nullptr, false},
        {"OnDragEnd", nullptr, false},
        {"onDragStart", nullptr, false},
        {"onclick", nullptr, false},
    };
    auto total = [&] {
        std::size_t n = 0;
        for (auto* l : {&a->onHoverOver, &a->onHoverOut, &a->onPress, &a->onRelease, &a->onSelect,
                        &a->onDeselect, &a->onClick, &a->onDoubleClick, &a->onDragStart,
                        &a->onDragEnd, &a->onDragOver, &a->onDragOut, &a->onDrag})
            n += l->size();
        return n;
    };
    for (auto& row : rows) {
        a->Add(row.name, probe, "Hit");
        if (row.list) {
            ASSERT_EQ((a->*row.list).size(), 1u) << row.name;
            EXPECT_EQ((a->*row.list)[0].methodName, "Hit");
        } else {
            EXPECT_EQ(total(), 0u) << row.name;
        }
        a->Remove(row.name, "Hit");
        // For onClick the count goes from 1 back to 0. For onDragOver the handler stays and the
        // count is 1. Names with no list give 0 before and after.
        EXPECT_EQ(total(), row.list && !row.removable ? 1u : 0u) << row.name;
        // These are the lists that the non-removable rows fill; without clearing them a leftover
        // would raise the count in the next row.
        for (auto* l : {&a->onClick, &a->onDragOver, &a->onDragOut}) l->clear();
    }
    EXPECT_TRUE(logs.Entries().empty()) << logs.Dump();
}

TEST_F(TriggerTest, HandlersFireInOrderAndArgumentsGoToTheFirstOfTheirName) {
    a->Add("", probe, "Hit");
    a->Add("onClick", probe, "Hit");
    a->Add("", probe, "Say", std::string("A"));
    // Each Add appends a handler, then gives the argument to the first one named Say. Here B
    // replaces A at index 2, and the handler just added at index 3 stays without a parameter.
    a->Add("", probe, "Say", std::string("B"));
    ASSERT_EQ(a->onClick.size(), 4u);
    EXPECT_EQ(std::any_cast<std::string>(*a->onClick[2].parameter), "B");
    EXPECT_FALSE(a->onClick[3].parameter);
    Click(a);
    // The second Say has no argument: it is passed none, which its operation refuses (logged).
    EXPECT_EQ(Take(), (std::vector<std::string>{"Hit", "Hit", "Say(B)"}));
    EXPECT_TRUE(logs.HasSubstring("Failure firing event: Probe (Probe).Say on A"));

    // Removes just the first match, taking four handlers to three: Hit, Say, Say. The empty and
    // unknown method names below change nothing.
    a->Remove("onClick", "Hit");
    EXPECT_EQ(a->onClick.size(), 3u);
    a->Remove("onClick", "");
    a->Remove("onClick", "Missing");
    EXPECT_EQ(a->onClick.size(), 3u);
    EXPECT_EQ(a->onClick[0].methodName, "Hit");
    EXPECT_EQ(a->onClick[1].methodName, "Say");
}

TEST_F(TriggerTest, DestroyAllEventsKeepsTheDragLists) {
    for (auto* name : {"", "onHoverOver", "onHoverOut", "onPress", "onRelease", "onSelect",
                       "onDeselect", "onDoubleClick", "onDragOver", "OnDragOut"})
        a->Add(name, probe, "Hit");
    a->onDrag.emplace_back(Ref<Component>(probe), "Hit");
    a->DestroyAllEvents();
    InputDispatcher::SendClick(&a->Owner());
    InputDispatcher::SendHover(&a->Owner(), true);
    EXPECT_TRUE(Take().empty());
    InputDispatcher::SendDragOver(&a->Owner(), &b->Owner());
    InputDispatcher::SendDragOut(&a->Owner(), &b->Owner());
    InputDispatcher::SendDrag(&a->Owner(), {1, 0});
    EXPECT_EQ(Take().size(), 3u);
}

TEST_F(TriggerTest, CurrentGuardsAgainstReentryAndHandlersMayChangeTheirList) {
    // A click on B delivered while A's click list fires does nothing.
    probe->clickOn = &b->Owner();
    a->Add("", probe, "WhoFired");
    a->Add("", probe, "ClickOther");
    b->Add("", probe, "Hit");
    Click(a);
    // ClickOther is recorded, yet B's Hit is missing: A's list is still firing, so the nested
    // click is dropped. The direct click on B further down shows that the guard is released
    // afterwards.
    EXPECT_EQ(Take(), (std::vector<std::string>{"current=A", "ClickOther"}));
    EXPECT_FALSE(UIEventTrigger::current);
    Click(b);
    EXPECT_EQ(Take(), std::vector<std::string>{"Hit"});
    // Also while the firing trigger has just been destroyed by its own handler.
    UIEventTrigger* c = Button("C", {400, 0, 100, 100});
    // The operation destroys C and then clicks B. B must stay silent even though the firing
    // trigger no longer exists, and current must still end up empty. DestroyThenClickOther doesn't
    // record itself, so only ClickOther appears.
    c->Add("", probe, "DestroyThenClickOther");
    probe->destroyFirst = &c->Owner();
    InputDispatcher::SendClick(&c->Owner());
    EXPECT_EQ(Take(), std::vector<std::string>{"ClickOther"});
    EXPECT_FALSE(UIEventTrigger::current);
    Click(b);
    EXPECT_EQ(Take(), std::vector<std::string>{"Hit"});

    // Emptying the list ends the firing; an appended handler runs in the same firing.
    a->onClick.clear();
    // Read by the Clear operation, not by Hit. Clear empties the list while it is being fired, so
    // the Hit behind it never runs and the list is empty for the next step.
    probe->clearOnHit = a;
    a->Add("", probe, "Clear");
    a->Add("", probe, "Hit");
    Click(a);
    EXPECT_EQ(Take(), std::vector<std::string>{"Clear"});
    probe->appendTo = a;
    // The list starts as Append alone. Running it adds Hit at index 1, and the same firing goes on
    // to that index, which gives two calls and a final size of 2.
    a->Add("", probe, "Append");
    Click(a);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Append", "Hit"}));
    EXPECT_EQ(a->onClick.size(), 2u);
    EXPECT_TRUE(logs.Lines(LogLevel::Error).empty()) << logs.Dump();
}

TEST_F(TriggerTest, BadBindingsAndFiresAreLoggedAndTheOtherHandlersStillRun) {
    Probe* doomed = SceneObject::Create("Doomed")->AddComponent<Probe>();
    // The failure is logged but the handler stays in the list, and it fails again when A is
    // clicked below.
    a->Add("", probe, "NoSuchOperation");
    EXPECT_TRUE(logs.Has(LogLevel::Error,
                         "Failure attempting to add event: Probe (Probe).NoSuchOperation to A"));
    a->Add("", probe, "Hit", std::string("an argument for an operation that takes none"));
    EXPECT_TRUE(
        logs.Has(LogLevel::Error, "Failure attempting to add event: Probe (Probe).Hit to A"));
    // The argument goes to the first "Hit" handler (on another target); the message names the
    // binder's.
    b->Add("", probe, "Hit");
    b->Add("", doomed, "Hit", std::string("x"));
    EXPECT_TRUE(
        logs.Has(LogLevel::Error, "Failure attempting to add event: Doomed (Probe).Hit to B"))
        << logs.Dump();
    a->Add("", static_cast<Component*>(nullptr), "Hit");
    EXPECT_TRUE(logs.Has(LogLevel::Error, "Failure attempting to add event: none.Hit to A"));
    a->Add("", doomed, "Hit");
    a->Add("", probe, "Throw");
    a->Add("", probe, "Say", 42);  // wrong argument type
    a->Add("", probe, "WhoFired");
    DestroyNow(&doomed->Owner());
    // Drops the binding errors, so that the count of four below covers only the click.
    logs.Clear();

    Click(a);
    // The handler of the bad binding stays, and every good handler still runs.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Hit", "current=A"}));
    auto errors = logs.Lines(LogLevel::Error);
    // One error for each failing handler, in list order: the unknown operation, the destroyed
    // target, the throwing operation and the wrong argument type. The recorded Hit is the one
    // whose argument was refused at binding.
    ASSERT_EQ(errors.size(), 4u) << logs.Dump();
    EXPECT_NE(errors[0].find("NoSuchOperation"), std::string::npos);
    EXPECT_EQ(errors[1], "Failure firing event: the target of Hit on A is gone.");
    EXPECT_NE(errors[2].find("Throw on A: "), std::string::npos);
    EXPECT_NE(errors[3].find("Say on A: "), std::string::npos);
    // Reset even though one of the handlers threw.
    EXPECT_FALSE(UIEventTrigger::current);
}

TEST_F(TriggerTest, RealInputDragsStillReachATriggerWhoseColliderWentOff) {
    a->Add("", probe, "Hit");
    a->onDragStart.emplace_back(Ref<Component>(probe), "Say");
    a->onDragStart.back().parameter = std::string("start");
    a->onDrag.emplace_back(Ref<Component>(probe), "Say");
    a->onDrag.back().parameter = std::string("drag");
    a->onDragEnd.emplace_back(Ref<Component>(probe), "Say");
    a->onDragEnd.back().parameter = std::string("end");
    a->Add("onRelease", probe, "Say", std::string("release"));
    Input::MoveMouse({10, 10});
    Input::PressMouse();
    Step();
    // Switched off between press and release. Drag start, drag and drag end still arrive, while
    // the release and the click, which would record Say(release) and Hit, do not, matching the
    // collider column of the first test.
    a->GetComponent<BoxCollider>()->SetEnabled(false);
    // A move of 30 to the right stays inside A's rectangle and is enough to start a drag.
    Input::MoveMouse({40, 10});
    Step();
    Input::ReleaseMouse();
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Say(start)", "Say(drag)", "Say(end)"}));
}

}  // namespace
