/*
 * Routes the trigger's click and select events to one operation that sets the toggle to true; the
 * binding is by name, so the string used in OnStart must match the entry in the operation table.
 */
#include "ui/ToggleClick.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Toggle.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

void ToggleClick::OnStart() {
    // The click switches the toggle on, never off: the toggle's own flip would undo it.
    if (auto* toggle = GetComponent<Toggle>()) toggle->FlipOnClick = false;
    auto* trigger = GetComponent<UIEventTrigger>();
    if (!trigger) {
        Log::Error(fmt::format("ToggleClick on {} has no event trigger.", Name()));
        return;
    }
    trigger->Add("onClick", this, "SelectButton");
    trigger->Add("onSelect", this, "SelectButton");
}

// One click may arrive both as a click and as a selection. Setting a fixed value instead of
// flipping gives the same result either way.
void ToggleClick::SelectButton() {
    if (auto* toggle = GetComponent<Toggle>()) toggle->SetValue(true);
}

const Operations& ToggleClick::OperationTable() {
    static const Operations ops =
        Operations(Component::OperationTable()).Add("SelectButton", &ToggleClick::SelectButton);
    return ops;
}
