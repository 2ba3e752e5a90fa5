#pragma once
// ToggleClick: a click on its object, or its selection, switches the object's toggle on.
#include "engine/core/Component.h"

class ToggleClick : public engine::Component {
public:
    void OnStart() override;
    void SelectButton();

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }
};
