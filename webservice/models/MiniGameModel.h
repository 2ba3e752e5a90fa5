#pragma once
// A player's progress in one mini-game, as the web service stores it.
#include <cstdint>
#include <string>

#include "engine/core/DateTime.h"
#include "engine/core/Guid.h"
#include "webservice/models/SessionTokenModel.h"

namespace Webservice::Models {

struct MiniGameModel : SessionTokenModel {
    engine::Guid MiniGameId;  // all-zero
    std::string MiniGameName;
    engine::DateTime LastLogin;  // the minimum date-time
    std::int64_t Score = 0;
    std::int64_t Lives = 5;
    std::int64_t Level = 0;

    MiniGameModel() = default;
};

}  // namespace Webservice::Models
