#pragma once
// UIEventTrigger: the event binding of every clickable interface object. The dispatcher's
// notifications fire its thirteen handler lists; each handler calls a named operation of its
// target with the one stored argument. Add/Remove address the lists by event-type name.
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/widgets/InputDispatcher.h"

// One handler: a target component, the name of one of its operations and the first parameter
// value (none until set).
struct EventHandler {
    EventHandler(engine::Ref<engine::Component> target, std::string methodName);
    engine::Ref<engine::Component> target;
    std::string methodName;
    std::optional<std::any> parameter;
    std::uint64_t id;  // tells handlers apart while a list changes during its firing
};
using EventHandlerList = std::vector<EventHandler>;

class UIEventTrigger : public engine::Component, public engine::PointerReceiver {
public:
    // The trigger whose list is firing now; none while no trigger fires.
    static engine::Ref<UIEventTrigger> current;

    EventHandlerList onHoverOver, onHoverOut, onPress, onRelease, onSelect, onDeselect, onClick,
        onDoubleClick, onDragStart, onDragEnd, onDragOver, onDragOut, onDrag;

    // Appends a handler to the list named `eventType` ("" is a click, "OnDragOut" the drag-out
    // list); a name that matches no list does nothing. A parameter goes to the first handler of
    // that operation name in the list.
    void Add(const std::string& eventType, engine::Component* script, const std::string& methodName,
             std::any parameter = {});
    template <class T>
    void Add(const std::string& eventType, const engine::Ref<T>& script,
             const std::string& methodName, std::any parameter = {}) {
        Add(eventType, static_cast<engine::Component*>(script.Get()), methodName,
            std::move(parameter));
    }
    // Removes the first handler of that operation name from the named list (eight names).
    void Remove(const std::string& eventType, const std::string& methodName);
    // Empties the hover, press, release, selection, click and double-click lists; the drag lists
    // stay.
    void DestroyAllEvents();
    bool isColliderEnabled() const;

    // Fires a list of this trigger: `current` is this trigger meanwhile; a failing handler is
    // logged and the others still run.
    void Fire(EventHandlerList& list);

    // Notifications from the input dispatcher.
    void OnHover(bool over) override;
    void OnPress(bool pressed) override;
    void OnSelect(bool selected) override;
    void OnClick() override;
    void OnDoubleClick() override;
    void OnDragStart() override;
    void OnDragEnd() override;
    void OnDragOver(engine::SceneObject* dragged) override;
    void OnDragOut(engine::SceneObject* dragged) override;
    void OnDrag(engine::Vector2 delta) override;

    void OnCreate() override;
    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

private:
    EventHandlerList* ListForAdd(const std::string& eventType);
    EventHandlerList* ListForRemove(const std::string& eventType);
    void Invoke(const EventHandler& handler);
    // A trigger destroyed by its own handler reads as none in `current`; the count keeps the
    // guard up until that firing has ended.
    static int _firing;
    bool Guarded() const { return current.Get() != nullptr || _firing > 0; }
};
