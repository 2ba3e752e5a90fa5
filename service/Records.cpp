#include "service/Records.h"

#include "engine/core/DateTime.h"
#include "engine/core/Guid.h"
#include "engine/json/JsonWriter.h"
#include "webservice/models/Json.h"

namespace service {
namespace {

using engine::JsonWriter;

// One value in the records' written form.
template <class F>
std::string Fragment(F&& write) {
    std::string out;
    JsonWriter w(out, engine::GetJsonSettings());
    write(w);
    return out;
}

template <class E>
std::string EnumArray(const std::vector<E>& values) {
    // A plain array: the reader takes it as well as the annotated form, and it keeps rows small.
    return Fragment([&](JsonWriter& w) {
        w.BeginArray();
        for (E v : values) w.Enum(v);
        w.EndArray();
    });
}

}  // namespace

PlayerRow ReadPlayerBody(std::string_view text) {
    Vantor::PlayerModel m;
    try {
        m = Webservice::Models::FromJson<Vantor::PlayerModel>(text);
    } catch (const engine::JsonReadError&) {
        throw ApiError{400, "not a player record"};
    }
    PlayerRow p;
    p.Name = m.PlayerName;
    p.Version = m.Version.substr(0, 64);
    p.RegisteredTo = m.RegisteredTo;
    p.LastActionTime = Fragment([&](JsonWriter& w) { w.DateTime(m.LastActionTime); });
    p.CurrentEvent = Fragment([&](JsonWriter& w) { w.Enum(m.CurrentEvent); });
    p.DialogLocation = m.DialogLocation;
    p.GameStartTime = Fragment([&](JsonWriter& w) {
        if (m.GameStartTime)
            w.DateTime(*m.GameStartTime);
        else
            w.Null();
    });
    p.Credits = m.Credits;
    p.RnD = m.RnD;
    p.Reputation = m.Reputation;
    p.Experience = m.Experience;
    p.PreviousEvents = EnumArray(m.PreviousEvents);
    p.UnlockedObjects = EnumArray(m.UnlockedObjects);
    // Not a member of the record: a client may send it beside the record's members.
    p.LaunchDifficulty = JsonObject::Parse(text).OptionalInt("LaunchDifficulty").value_or(0);
    return p;
}

std::string WritePlayer(const PlayerRow& row, const std::string& token) {
    // The stored fragments are the records' own form, so the reader turns them back into values.
    std::string stored =
        "{\"LastActionTime\":" + row.LastActionTime + ",\"CurrentEvent\":" + row.CurrentEvent +
        ",\"GameStartTime\":" + row.GameStartTime + ",\"PreviousEvents\":" + row.PreviousEvents +
        ",\"UnlockedObjects\":" + row.UnlockedObjects + "}";
    Vantor::PlayerModel m = Webservice::Models::FromJson<Vantor::PlayerModel>(stored);
    m.PlayerId = engine::Guid::Parse(row.Id);
    m.PlayerName = row.Name;
    m.Version = row.Version;
    m.DialogLocation = std::int32_t(row.DialogLocation);
    m.Credits = row.Credits;
    m.RnD = row.RnD;
    m.Reputation = row.Reputation;
    m.Experience = row.Experience;
    m.SessionToken = token;
    // Never a password or a hash in an answer.
    m.Password.clear();
    m.TempPassword.clear();
    m.RegisteredTo = row.RegisteredTo;
    return Webservice::Models::ToJson(m);
}

std::string WriteMiniGame(const MiniGameRow& row, const std::string& playerName,
                          const std::string& token) {
    Webservice::Models::MiniGameModel m;
    m.MiniGameId = engine::Guid::Parse(row.Id);
    m.MiniGameName = row.Name;
    std::string_view stamp = row.LastLogin;
    if (stamp.size() >= 2 && stamp.front() == '"') stamp = stamp.substr(1, stamp.size() - 2);
    m.LastLogin = engine::DateTime::TryParseIso(stamp).value_or(engine::DateTime());
    m.Score = row.Score;
    m.Lives = row.Lives;
    m.Level = row.Level;
    m.PlayerName = playerName;
    m.SessionToken = token;
    return Webservice::Models::ToJson(m);
}

std::string JsonNow(std::int64_t unixSeconds) {
    return Fragment(
        [&](JsonWriter& w) { w.DateTime(engine::DateTime::FromUnixSeconds(unixSeconds)); });
}

std::string NewGuid() {
    return engine::Guid::NewGuid().ToString();
}

}  // namespace service
