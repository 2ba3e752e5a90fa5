#pragma once
// Identifies a logged-in player in a request.
#include <string>

namespace Webservice::Models {

struct SessionTokenModel {
    std::string PlayerName;
    std::string SessionToken;

    SessionTokenModel() = default;
    SessionTokenModel(std::string playerName, std::string sessionToken)
        : PlayerName(std::move(playerName)), SessionToken(std::move(sessionToken)) {}
};

}  // namespace Webservice::Models
