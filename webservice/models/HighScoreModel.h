#pragma once
// One high-score entry; its own members come before the inherited ones on the wire.
#include <string>

#include "webservice/models/SessionTokenModel.h"

namespace Webservice::Models {

struct HighScoreModel : SessionTokenModel {
    std::string Statistic;
    std::string Score;
    // Local time in the general date-and-time form (engine::DateTime::ToGeneralString).
    std::string TimeStamp;

    HighScoreModel() = default;
};

}  // namespace Webservice::Models
