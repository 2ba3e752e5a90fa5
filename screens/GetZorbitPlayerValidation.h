#pragma once
// Keeps the player's session checked while the ball game runs: from each enabling, one check at
// once and then one every _playerValidationTimer seconds, until the component is disabled.
#include "engine/core/Component.h"

class GetZorbitPlayerValidation : public engine::Component {
public:
    // Seconds between checks; 15 when the scene leaves it at 0 or below.
    float _playerValidationTimer = 0.0f;

    void CheckValidPlayer();

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnEnable() override;

private:
    engine::Routine Repeat();
};
