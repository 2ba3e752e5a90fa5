#pragma once
// Between the records' JSON form and the stored rows. Dates, events and object lists are kept as
// the JSON value text the records' writer gives them, so rows round-trip without loss.
#include <string>

#include "service/Json.h"
#include "service/Storage.h"

namespace service {

// The player fields of a request body (name, version, e-mail, progress); never the id or the
// password. Throws ApiError 400 for a body that does not fit a player record.
PlayerRow ReadPlayerBody(std::string_view body);
// The answer form of a stored player: no password nor hash, the session token given.
std::string WritePlayer(const PlayerRow& row, const std::string& sessionToken);
std::string WriteMiniGame(const MiniGameRow& row, const std::string& playerName,
                          const std::string& sessionToken);
// The date-time text the records' writer gives "now" in universal time, as a JSON value.
std::string JsonNow(std::int64_t unixSeconds);
// A new random GUID in its 36-character form.
std::string NewGuid();

}  // namespace service
