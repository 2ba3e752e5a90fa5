#pragma once
// One point scored in the ball mini-game.
#include <optional>
#include <string>

#include "engine/core/DateTime.h"

namespace Webservice::Models {

struct ZorbitPointModel {
    std::optional<std::string> GameId;      // null by default
    std::optional<std::string> PlayerName;  // null by default
    engine::DateTime TimeStamp;             // the client leaves it at the minimum date-time

    ZorbitPointModel() = default;
};

}  // namespace Webservice::Models
