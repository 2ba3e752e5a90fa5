#pragma once
// Shared pieces of the menu framework tests: clickable objects and a component that counts
// the operations handlers call on it.
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/input/Input.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Sprite.h"
#include "ui/UIEventTrigger.h"

// Records the operations called on it, in order, as "<name>" or "<name>(<argument>)".
class Probe : public engine::Component {
public:
    std::vector<std::string> calls;
    engine::Ref<UIEventTrigger> clearOnHit;    // "Clear" empties this trigger's click list
    engine::Ref<UIEventTrigger> appendTo;      // "Append" adds a "Hit" to this trigger's click list
    engine::Ref<engine::SceneObject> clickOn;  // "ClickOther" clicks this object
    engine::Ref<engine::SceneObject> destroyFirst;  // "DestroyThenClickOther" destroys this first

    void Hit() { calls.push_back("Hit"); }
    void Say(std::string s) { calls.push_back("Say(" + s + ")"); }
    void Clear() {
        calls.push_back("Clear");
        clearOnHit->onClick.clear();
    }
    void Append() {
        calls.push_back("Append");
        appendTo->Add("", this, "Hit");
    }
    void ClickOther() {
        calls.push_back("ClickOther");
        engine::InputDispatcher::SendClick(clickOn.Get());
    }
    void DestroyThenClickOther() {
        engine::DestroyNow(destroyFirst.Get());
        ClickOther();
    }
    void WhoFired() {
        calls.push_back("current=" +
                        (UIEventTrigger::current ? UIEventTrigger::current->Name() : "none"));
    }
    void Throw() { throw std::runtime_error("boom"); }

    static const engine::Operations& OperationTable() {
        static const engine::Operations ops =
            engine::Operations(engine::Component::OperationTable())
                .Add("Hit", &Probe::Hit)
                .Add("Say", &Probe::Say)
                .Add("Clear", &Probe::Clear)
                .Add("Append", &Probe::Append)
                .Add("ClickOther", &Probe::ClickOther)
                .Add("DestroyThenClickOther", &Probe::DestroyThenClickOther)
                .Add("WhoFired", &Probe::WhoFired)
                .Add("Throw", &Probe::Throw);
        return ops;
    }
    const engine::Operations& GetOperations() const override { return OperationTable(); }
};

class UiTest : public testing_support::EngineTest {
protected:
    // An object with a sprite of rectangle `r`, a box collider that fits it and a trigger.
    static UIEventTrigger* Button(const std::string& name, engine::Rect r,
                                  engine::SceneObject* parent = nullptr) {
        auto* o = engine::SceneObject::Create(name, parent);
        o->AddComponent<engine::Sprite>(r);
        o->AddComponent<engine::BoxCollider>();
        return o->AddComponent<UIEventTrigger>();
    }
    static engine::Vector2 CenterOf(UIEventTrigger* t) {
        auto r = t->GetComponent<engine::Sprite>()->Bounds();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void MoveTo(engine::Vector2 p) {
        engine::Input::MoveMouse(p);
        Step();
    }
    void Click(engine::Vector2 p) {
        engine::Input::MoveMouse(p);
        engine::Input::PressMouse();
        Step();
        engine::Input::ReleaseMouse();
        Step();
    }
    void Click(UIEventTrigger* t) { Click(CenterOf(t)); }
};
