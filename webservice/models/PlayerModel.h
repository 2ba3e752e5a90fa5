#pragma once
// The player's account and progress: the record the whole game treats as the current player.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/DateTime.h"
#include "engine/core/Guid.h"
#include "world/Enumerations.h"

namespace Vantor {

struct PlayerModel {
    engine::Guid PlayerId;
    std::string PlayerName;
    std::string Version;
    engine::DateTime LastActionTime;
    Enumerations::Event CurrentEvent = Enumerations::Event::Launch;
    std::int32_t DialogLocation = 0;
    std::optional<engine::DateTime> GameStartTime;
    std::int64_t Credits = 0;
    std::int64_t RnD = 0;
    std::int64_t Reputation = 0;
    std::int64_t Experience = 0;
    std::string SessionToken;
    std::string Password;
    std::string TempPassword;
    std::string RegisteredTo;
    std::vector<Enumerations::Event> PreviousEvents;
    std::vector<Enumerations::SpaceObjectType> UnlockedObjects;

    // A new random PlayerId, GameStartTime = the local time now, Password = the configured
    // default password digest, everything else empty or zero, CurrentEvent = Launch.
    explicit PlayerModel(std::string playerName);
    // The same, named after the device's network machine name.
    PlayerModel();

    // For a reader that sets the members its text names and then FillDefaults for the rest:
    // nothing is made up front that the text would replace (no GUID, no clock, no settings).
    struct Unfilled {};
    explicit PlayerModel(Unfilled) {}
    // What the constructors give the members a reader did not set.
    void FillDefaults(bool playerId, bool playerName, bool gameStartTime, bool password);

    // The device's network machine name (looked up once per run).
    static const std::string& MachineName();
};

}  // namespace Vantor
