/*
 * Turns dispatcher notifications into calls of named operations on other components. A
 * notification passes the guard and, except for drag start, drag end and drag movement, the
 * collider check; Fire then runs the chosen list in order, and Invoke looks each operation up by
 * name at call time. The static current and _firing are shared by all triggers, so while one list
 * is firing, a notification arriving at any trigger is dropped.
 */
#include "ui/UIEventTrigger.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Collider.h"
#include "ui/Arguments.h"

using namespace engine;

Ref<UIEventTrigger> UIEventTrigger::current;
int UIEventTrigger::_firing = 0;

namespace {
// Ids start at 1 and count up. A copied handler keeps its id, which lets Fire recognise an entry
// after the vector has moved it.
std::uint64_t NextHandlerId() {
    static std::uint64_t next = 0;
    return ++next;
}
}  // namespace

EventHandler::EventHandler(Ref<Component> t, std::string m)
    : target(std::move(t)), methodName(std::move(m)), id(NextHandlerId()) {}

void UIEventTrigger::OnCreate() {
    InputDispatcher::Attach();
}

// Takes the extra names that only Add accepts and leaves the rest to ListForRemove. Matching is
// case-sensitive, so the drag-out list needs its capital O. The names onDragStart, onDragEnd and
// onDrag match nothing and give null.
EventHandlerList* UIEventTrigger::ListForAdd(const std::string& eventType) {
    if (eventType.empty() || eventType == "onClick") return &onClick;
    if (eventType == "onDragOver") return &onDragOver;
    if (eventType == "OnDragOut") return &onDragOut;
    return ListForRemove(eventType);
}

EventHandlerList* UIEventTrigger::ListForRemove(const std::string& eventType) {
    if (eventType == "onClick") return &onClick;
    if (eventType == "onHoverOver") return &onHoverOver;
    if (eventType == "onHoverOut") return &onHoverOut;
    if (eventType == "onPress") return &onPress;
    if (eventType == "onRelease") return &onRelease;
    if (eventType == "onSelect") return &onSelect;
    if (eventType == "onDeselect") return &onDeselect;
    if (eventType == "onDoubleClick") return &onDoubleClick;
    return nullptr;
}

void UIEventTrigger::Add(const std::string& eventType, Component* script,
                         const std::string& methodName, std::any parameter) {
    EventHandlerList* list = ListForAdd(eventType);
    if (!list) return;
    auto failure = [&](const Component* shown) {
        Log::Error("Failure attempting to add event: " + uiargs::DisplayText(shown) + "." +
                   methodName + " to " + Name());
    };
    // A handler without a target could never fire: refuse it.
    if (!script || !script->IsAlive()) {
        failure(nullptr);
        return;
    }
    // The handler is appended before its operation is checked, so an unknown operation name is
    // logged but the entry stays in the list.
    list->emplace_back(Ref<Component>(script), methodName);
    const auto* entry = script->GetOperations().Find(methodName);
    if (!entry) failure(script);

    parameter = uiargs::Normalize(std::move(parameter));
    bool none = !parameter.has_value();
    if (!none) {
        // The known flag separates an empty component reference, which is dropped, from a value
        // that is no component at all, which is kept.
        bool known = false;
        // A binding of an empty slot binds no argument, as none would.
        if (uiargs::ComponentOf(parameter, known) == nullptr && known) none = true;
        if (auto* o = std::any_cast<Ref<SceneObject>>(&parameter); o && !*o) none = true;
    }
    if (none) return;
    // The first handler of that name takes the value, also when it is an earlier one.
    for (auto& h : *list) {
        // Only the name is compared, not the target. With A.Open already in the list, adding
        // B.Open with the value 5 stores 5 on A.Open.
        if (h.methodName != methodName) continue;
        Component* t = h.target.Get();
        const auto* e = t ? t->GetOperations().Find(methodName) : nullptr;
        // A value is stored only for an operation taking exactly one argument; otherwise the
        // search ends here without trying later handlers. The error depends on entry because a
        // missing operation was already logged above.
        if (!e || e->arity != 1) {
            if (entry) failure(script);
            return;
        }
        h.parameter = std::move(parameter);
        return;
    }
}

void UIEventTrigger::Remove(const std::string& eventType, const std::string& methodName) {
    EventHandlerList* list = ListForRemove(eventType);
    if (!list) return;
    try {
        for (auto it = list->begin(); it != list->end(); ++it)
            if (it->methodName == methodName) {
                // Erasing invalidates the iterator, so the loop must be left at once.
                list->erase(it);
                return;
            }
    } catch (const std::exception&) {
        Log::Error("Failure attempting to remove event: " + methodName + " from " + Name());
    }
}

void UIEventTrigger::DestroyAllEvents() {
    for (auto* l : {&onHoverOver, &onHoverOut, &onPress, &onRelease, &onSelect, &onDeselect,
                    &onClick, &onDoubleClick})
        l->clear();
}

// A box collider decides alone when present, even if it is disabled and a flat one is enabled. An
// object with neither counts as disabled, which silences its collider-checked events.
bool UIEventTrigger::isColliderEnabled() const {
    if (auto* box = GetComponent<BoxCollider>()) return box->Enabled();
    if (auto* flat = GetComponent<FlatCollider>()) return flat->Enabled();
    return false;
}

// A failed call comes back as a result and is logged here, while an exception thrown by the
// operation is left for Fire to catch.
void UIEventTrigger::Invoke(const EventHandler& h) {
    Component* t = h.target.Get();
    if (!t) {
        Log::Error("Failure firing event: the target of " + h.methodName + " on " + Name() +
                   " is gone.");
        return;
    }
    CallResult r;
    const auto* entry = t->GetOperations().Find(h.methodName);
    if (h.parameter)
        r = CallOperation(*t, h.methodName, *h.parameter);
    else if (entry && entry->arity == 1)
        r = CallOperation(*t, h.methodName, std::any{});  // a parameter never set is passed as none
    else
        r = CallOperation(*t, h.methodName);
    if (!r)
        Log::Error("Failure firing event: " + uiargs::DisplayText(t) + "." + h.methodName + " on " +
                   Name() + ": " + r.error);
}

void UIEventTrigger::Fire(EventHandlerList& list) {
    // This reference tells, after each handler, whether the trigger still exists. Once it reads as
    // null, neither the list nor Name() may be used.
    Ref<UIEventTrigger> self(this);
    // Saved so that a Fire called from inside a handler hands current back to the outer trigger
    // when it ends.
    Ref<UIEventTrigger> previous = current;
    current = self;
    ++_firing;
    std::size_t pos = 0;
    // A handler may change the list: go on with whatever stands at the same position if the one
    // that ran has gone from there, otherwise with the next one.
    while (pos < list.size()) {
        // This must be a copy: the handler may erase its own entry or make the vector reallocate
        // while it runs.
        EventHandler h = list[pos];
        try {
            Invoke(h);
        } catch (const std::exception& e) {
            Log::Error("Failure firing event: " + h.methodName + " on " +
                       (self ? Name() : "a destroyed trigger") + ": " + e.what());
        }
        if (!self) break;  // the trigger went with its lists
        // With handlers A, B and C, if A removes itself then B moves to position 0; the ids
        // differ, pos stays 0 and B runs next. If A stays, pos becomes 1.
        if (pos < list.size() && list[pos].id == h.id) ++pos;
    }
    // Both variables are static, so they can still be restored after the trigger has been
    // destroyed.
    --_firing;
    current = previous;
}

void UIEventTrigger::OnHover(bool over) {
    if (!Guarded() && isColliderEnabled()) Fire(over ? onHoverOver : onHoverOut);
}
void UIEventTrigger::OnPress(bool pressed) {
    if (!Guarded() && isColliderEnabled()) Fire(pressed ? onPress : onRelease);
}
void UIEventTrigger::OnSelect(bool selected) {
    if (!Guarded() && isColliderEnabled()) Fire(selected ? onSelect : onDeselect);
}
void UIEventTrigger::OnClick() {
    if (!Guarded() && isColliderEnabled()) Fire(onClick);
}
void UIEventTrigger::OnDoubleClick() {
    if (!Guarded() && isColliderEnabled()) Fire(onDoubleClick);
}
// The dragged object is not passed on; handlers get only their stored parameter.
void UIEventTrigger::OnDragOver(SceneObject*) {
    if (!Guarded() && isColliderEnabled()) Fire(onDragOver);
}
void UIEventTrigger::OnDragOut(SceneObject*) {
    if (!Guarded() && isColliderEnabled()) Fire(onDragOut);
}
// Drag start, drag end and drag movement skip the collider check, so a drag is still reported to
// its end if the collider is disabled on the way.
void UIEventTrigger::OnDragStart() {
    if (!Guarded()) Fire(onDragStart);
}
void UIEventTrigger::OnDragEnd() {
    if (!Guarded()) Fire(onDragEnd);
}
void UIEventTrigger::OnDrag(Vector2) {
    if (!Guarded()) Fire(onDrag);
}

const Operations& UIEventTrigger::OperationTable() {
    static const Operations ops = Operations(Component::OperationTable())
                                      .Add("DestroyAllEvents", &UIEventTrigger::DestroyAllEvents);
    return ops;
}
