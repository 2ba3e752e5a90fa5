#pragma once
// SpeedUpGame: game time runs 20 % faster than real time in its scene and after.
#include "engine/core/Component.h"

class SpeedUpGame : public engine::Component {
protected:
    void OnStart() override;
};
