/*
 * Sets the scale once, at start: 10 real seconds become 12 game seconds.
 */
#include "scene/SpeedUpGame.h"

#include "engine/core/Time.h"

void SpeedUpGame::OnStart() {
    engine::Time::SetScale(1.2f);
}
