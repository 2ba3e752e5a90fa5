#include "service/Records.h"

#include <ctime>

#include "engine/crypto/Crypto.h"

namespace service {

PlayerRow ReadPlayerBody(std::string_view text) {
    auto body = JsonObject::Parse(text);
    PlayerRow p;
    p.Name = body.OptionalString("PlayerName").value_or("");
    p.Version = body.OptionalString("Version").value_or("").substr(0, 64);
    p.RegisteredTo = body.OptionalString("RegisteredTo").value_or("");
    p.LastActionTime = body.Raw("LastActionTime").value_or("\"0001-01-01T00:00:00\"");
    p.CurrentEvent = body.Raw("CurrentEvent").value_or("\"Launch\"");
    p.DialogLocation = body.OptionalInt("DialogLocation").value_or(0);
    p.GameStartTime = body.Raw("GameStartTime").value_or("null");
    p.Credits = body.OptionalInt("Credits").value_or(0);
    p.RnD = body.OptionalInt("RnD").value_or(0);
    p.Reputation = body.OptionalInt("Reputation").value_or(0);
    p.Experience = body.OptionalInt("Experience").value_or(0);
    p.LaunchDifficulty = body.OptionalInt("LaunchDifficulty").value_or(0);
    p.PreviousEvents = body.Raw("PreviousEvents").value_or("[]");
    p.UnlockedObjects = body.Raw("UnlockedObjects").value_or("[]");
    return p;
}

std::string WritePlayer(const PlayerRow& p, const std::string& token) {
    std::string s = "{\"$type\":\"Vantor.PlayerModel, Vantor\"";
    s += ",\"PlayerId\":" + JsonQuote(p.Id);
    s += ",\"PlayerName\":" + JsonQuote(p.Name);
    s += ",\"Version\":" + JsonQuote(p.Version);
    s += ",\"LastActionTime\":" + p.LastActionTime;
    s += ",\"CurrentEvent\":" + p.CurrentEvent;
    s += ",\"DialogLocation\":" + std::to_string(p.DialogLocation);
    s += ",\"GameStartTime\":" + p.GameStartTime;
    s += ",\"Credits\":" + std::to_string(p.Credits);
    s += ",\"RnD\":" + std::to_string(p.RnD);
    s += ",\"Reputation\":" + std::to_string(p.Reputation);
    s += ",\"Experience\":" + std::to_string(p.Experience);
    s += ",\"SessionToken\":" + JsonQuote(token);
    s += ",\"Password\":\"\",\"TempPassword\":\"\"";
    s += ",\"RegisteredTo\":" + JsonQuote(p.RegisteredTo);
    s += ",\"PreviousEvents\":" + p.PreviousEvents;
    s += ",\"UnlockedObjects\":" + p.UnlockedObjects;
    s += "}";
    return s;
}

std::string WriteMiniGame(const MiniGameRow& m, const std::string& name, const std::string& token) {
    std::string s = "{\"$type\":\"Webservice.Models.MiniGameModel, Vantor\"";
    s += ",\"MiniGameId\":" + JsonQuote(m.Id);
    s += ",\"MiniGameName\":" + JsonQuote(m.Name);
    s += ",\"LastLogin\":" + m.LastLogin;
    s += ",\"Score\":" + std::to_string(m.Score);
    s += ",\"Lives\":" + std::to_string(m.Lives);
    s += ",\"Level\":" + std::to_string(m.Level);
    s += ",\"PlayerName\":" + JsonQuote(name);
    s += ",\"SessionToken\":" + JsonQuote(token);
    s += "}";
    return s;
}

std::string JsonNow(std::int64_t unixSeconds) {
    std::time_t t = std::time_t(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "\"%Y-%m-%dT%H:%M:%SZ\"", &tm);
    return buf;
}

std::string NewGuid() {
    std::string b = engine::crypto::RandomBytes(16);
    b[6] = char((b[6] & 0x0f) | 0x40);
    b[8] = char((b[8] & 0x3f) | 0x80);
    std::string h = engine::crypto::HexEncode(b);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20, 12);
}

}  // namespace service
