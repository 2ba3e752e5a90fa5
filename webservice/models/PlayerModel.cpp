/*
 * Gives a new player record its identity, start time and default password digest, through the
 * constructors or through FillDefaults. Both must draw on the same sources, so that a member
 * absent from a text gets what a constructor would give it.
 */
#include "webservice/models/PlayerModel.h"

#include <unistd.h>

#include <climits>

#include "engine/store/Settings.h"

namespace Vantor {

PlayerModel::PlayerModel(std::string playerName)
    : PlayerId(engine::Guid::NewGuid()),
      PlayerName(std::move(playerName)),
      GameStartTime(engine::DateTime::Now()),
      Password(engine::Settings::Current().DefaultPasswordDigest) {}

PlayerModel::PlayerModel() : PlayerModel(MachineName()) {}

void PlayerModel::FillDefaults(bool playerId, bool playerName, bool gameStartTime, bool password) {
    if (playerId) PlayerId = engine::Guid::NewGuid();
    if (playerName) PlayerName = MachineName();
    if (gameStartTime) GameStartTime = engine::DateTime::Now();
    if (password) Password = engine::Settings::Current().DefaultPasswordDigest;
}

const std::string& PlayerModel::MachineName() {
    static const std::string name = [] {
        // gethostname may leave a truncated name without a terminator; the zeroed last byte, which
        // is not offered to it, ends the string.
        char buf[HOST_NAME_MAX + 1] = {};
        if (gethostname(buf, sizeof buf - 1) != 0) return std::string("localhost");
        std::string host(buf);
        // The network name is the host part, without a domain.
        if (auto dot = host.find('.'); dot != std::string::npos && dot > 0) host.resize(dot);
        return host.empty() ? std::string("localhost") : host;
    }();
    return name;
}

}  // namespace Vantor
