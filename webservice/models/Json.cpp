#include "webservice/models/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/json/JsonRead.h"
#include "engine/json/JsonTextWriter.h"
#include "engine/json/JsonWriter.h"

namespace Webservice::Models {

using engine::JsonSettings;
using engine::JsonTextWriter;
using namespace engine::json_literals;
using engine::JsonWriter;

namespace {
// Type names written in "$type" (the module is added by the writer).
constexpr std::string_view kPlayerModelType = "Vantor.PlayerModel";
constexpr std::string_view kSessionTokenModelType = "Webservice.Models.SessionTokenModel";
constexpr std::string_view kHighScoreModelType = "Webservice.Models.HighScoreModel";
constexpr std::string_view kMiniGameModelType = "Webservice.Models.MiniGameModel";
constexpr std::string_view kZorbitPointModelType = "Webservice.Models.ZorbitPointModel";

// The collection type names of the lists, made once.
const std::string& EventListType() {
    static const std::string name = JsonWriter::ListTypeName("Enumerations+Event");
    return name;
}
const std::string& SpaceObjectTypeListType() {
    static const std::string name = JsonWriter::ListTypeName("Enumerations+SpaceObjectType");
    return name;
}

template <class E>
void WriteEnumList(JsonTextWriter& w, const std::vector<E>& values, const std::string& typeName) {
    w.BeginList(typeName);
    for (E v : values) w.Enum(v);
    w.EndList();
}

void WriteNullableString(JsonTextWriter& w, const std::optional<std::string>& s) {
    if (s)
        w.String(*s);
    else
        w.Null();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

std::string ToJson(const Vantor::PlayerModel& m, const JsonSettings& settings) {
    JsonTextWriter w(settings, 760 + m.PlayerName.size() + m.Version.size() +
                                   m.SessionToken.size() + m.Password.size() +
                                   m.TempPassword.size() + m.RegisteredTo.size() +
                                   24 * (m.PreviousEvents.size() + m.UnlockedObjects.size()));
    w.BeginObject(kPlayerModelType);
    w.Key("PlayerId"_key), w.Guid(m.PlayerId);
    w.Key("PlayerName"_key), w.String(m.PlayerName);
    w.Key("Version"_key), w.String(m.Version);
    w.Key("LastActionTime"_key), w.DateTime(m.LastActionTime);
    w.Key("CurrentEvent"_key), w.Enum(m.CurrentEvent);
    w.Key("DialogLocation"_key), w.Int(m.DialogLocation);
    w.Key("GameStartTime"_key);
    if (m.GameStartTime)
        w.DateTime(*m.GameStartTime);
    else
        w.Null();
    w.Key("Credits"_key), w.Int(m.Credits);
    w.Key("RnD"_key), w.Int(m.RnD);
    w.Key("Reputation"_key), w.Int(m.Reputation);
    w.Key("Experience"_key), w.Int(m.Experience);
    w.Key("SessionToken"_key), w.String(m.SessionToken);
    w.Key("Password"_key), w.String(m.Password);
    w.Key("TempPassword"_key), w.String(m.TempPassword);
    w.Key("RegisteredTo"_key), w.String(m.RegisteredTo);
    w.Key("PreviousEvents"_key), WriteEnumList(w, m.PreviousEvents, EventListType());
    w.Key("UnlockedObjects"_key), WriteEnumList(w, m.UnlockedObjects, SpaceObjectTypeListType());
    w.EndObject();
    return w.Finish();
}

std::string ToJson(const SessionTokenModel& m, const JsonSettings& settings) {
    JsonTextWriter w(settings, 120 + m.PlayerName.size() + m.SessionToken.size());
    w.BeginObject(kSessionTokenModelType);
    w.Key("PlayerName"_key), w.String(m.PlayerName);
    w.Key("SessionToken"_key), w.String(m.SessionToken);
    w.EndObject();
    return w.Finish();
}

std::string ToJson(const HighScoreModel& m, const JsonSettings& settings) {
    JsonTextWriter w(settings, 160 + m.Statistic.size() + m.Score.size() + m.TimeStamp.size() +
                                   m.PlayerName.size() + m.SessionToken.size());
    w.BeginObject(kHighScoreModelType);
    w.Key("Statistic"_key), w.String(m.Statistic);
    w.Key("Score"_key), w.String(m.Score);
    w.Key("TimeStamp"_key), w.String(m.TimeStamp);
    w.Key("PlayerName"_key), w.String(m.PlayerName);
    w.Key("SessionToken"_key), w.String(m.SessionToken);
    w.EndObject();
    return w.Finish();
}

std::string ToJson(const MiniGameModel& m, const JsonSettings& settings) {
    JsonTextWriter w(settings,
                     280 + m.MiniGameName.size() + m.PlayerName.size() + m.SessionToken.size());
    w.BeginObject(kMiniGameModelType);
    w.Key("MiniGameId"_key), w.Guid(m.MiniGameId);
    w.Key("MiniGameName"_key), w.String(m.MiniGameName);
    w.Key("LastLogin"_key), w.DateTime(m.LastLogin);
    w.Key("Score"_key), w.Int(m.Score);
    w.Key("Lives"_key), w.Int(m.Lives);
    w.Key("Level"_key), w.Int(m.Level);
    w.Key("PlayerName"_key), w.String(m.PlayerName);
    w.Key("SessionToken"_key), w.String(m.SessionToken);
    w.EndObject();
    return w.Finish();
}

std::string ToJson(const ZorbitPointModel& m, const JsonSettings& settings) {
    JsonTextWriter w(settings, 160 + (m.GameId ? m.GameId->size() : 0) +
                                   (m.PlayerName ? m.PlayerName->size() : 0));
    w.BeginObject(kZorbitPointModelType);
    w.Key("GameId"_key), WriteNullableString(w, m.GameId);
    w.Key("PlayerName"_key), WriteNullableString(w, m.PlayerName);
    w.Key("TimeStamp"_key), w.DateTime(m.TimeStamp);
    w.EndObject();
    return w.Finish();
}

std::string ToJson(const Vantor::PlayerModel& m) {
    return ToJson(m, engine::GetJsonSettings());
}
std::string ToJson(const SessionTokenModel& m) {
    return ToJson(m, engine::GetJsonSettings());
}
std::string ToJson(const HighScoreModel& m) {
    return ToJson(m, engine::GetJsonSettings());
}
std::string ToJson(const MiniGameModel& m) {
    return ToJson(m, engine::GetJsonSettings());
}
std::string ToJson(const ZorbitPointModel& m) {
    return ToJson(m, engine::GetJsonSettings());
}
std::string ToJson(std::nullptr_t) {
    return "null";
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {
using namespace engine::json;

std::string NumberText(element v) {
    char buf[40];
    std::to_chars_result r{};
    switch (v.type()) {
        case element_type::INT64:
            r = std::to_chars(buf, buf + 32, int64_t(v));
            break;
        case element_type::UINT64:
            r = std::to_chars(buf, buf + 32, uint64_t(v));
            break;
        default:
            r = std::to_chars(buf, buf + 32, double(v));
            break;
    }
    return std::string(buf, std::size_t(r.ptr - buf));
}

// Strings accept text, null (read as empty) and plain numbers or booleans (read as their text).
std::optional<std::string> ReadNullableString(element v, std::string_view member) {
    switch (v.type()) {
        case element_type::STRING:
            return std::string(std::string_view(v));
        case element_type::NULL_VALUE:
            return std::nullopt;
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE:
            return NumberText(v);
        case element_type::BOOL:
            return std::string(bool(v) ? "True" : "False");
        default:
            Fail(member, "expected a string");
    }
}

std::string ReadString(element v, std::string_view member) {
    return ReadNullableString(v, member).value_or(std::string());
}

std::int64_t ReadInt64(element v, std::string_view member) {
    switch (v.type()) {
        case element_type::INT64:
            return int64_t(v);
        case element_type::UINT64:
            Fail(member, "integer out of range");
        case element_type::DOUBLE: {
            double d = double(v);
            if (std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
                Fail(member, "expected an integer");
            return std::int64_t(d);
        }
        case element_type::STRING: {
            std::string_view s(v);
            std::int64_t n = 0;
            auto r = std::from_chars(s.data(), s.data() + s.size(), n);
            if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
                Fail(member, "expected an integer");
            return n;
        }
        default:
            Fail(member, "expected an integer");
    }
}

std::int32_t ReadInt32(element v, std::string_view member) {
    std::int64_t n = ReadInt64(v, member);
    if (n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max())
        Fail(member, "integer out of range");
    return std::int32_t(n);
}

// Any number that fits 32 bits, named or not: the writer gives a value without a name as its
// number.
template <class E>
E ReadEnum(element v, std::string_view member) {
    return ReadEnumWith<E>(v, member, [](element n, std::string_view m) {
        return std::optional<E>(static_cast<E>(ReadInt32(n, m)));
    });
}

engine::Guid ReadGuid(element v, std::string_view member) {
    if (v.type() == element_type::STRING)
        if (auto g = engine::Guid::TryParse(std::string_view(v))) return *g;
    Fail(member, "expected a GUID");
}

std::optional<engine::DateTime> ReadNullableDateTime(element v, std::string_view member) {
    if (v.type() == element_type::NULL_VALUE) return std::nullopt;
    return ReadDateTime(v, member);
}

template <class E>
std::vector<E> ReadEnumList(element v, std::string_view member) {
    return ReadList<E>(v, member,
                       [](element item, std::string_view m) { return ReadEnum<E>(item, m); });
}

#define VANTOR_FIELD VANTOR_JSON_FIELD
const Field<Vantor::PlayerModel> kPlayerFields[] = {
    VANTOR_FIELD(Vantor::PlayerModel, PlayerId, ReadGuid),
    VANTOR_FIELD(Vantor::PlayerModel, PlayerName, ReadString),
    VANTOR_FIELD(Vantor::PlayerModel, Version, ReadString),
    VANTOR_FIELD(Vantor::PlayerModel, LastActionTime, ReadDateTime),
    VANTOR_FIELD(Vantor::PlayerModel, CurrentEvent, ReadEnum<Enumerations::Event>),
    VANTOR_FIELD(Vantor::PlayerModel, DialogLocation, ReadInt32),
    VANTOR_FIELD(Vantor::PlayerModel, GameStartTime, ReadNullableDateTime),
    VANTOR_FIELD(Vantor::PlayerModel, Credits, ReadInt64),
    VANTOR_FIELD(Vantor::PlayerModel, RnD, ReadInt64),
    VANTOR_FIELD(Vantor::PlayerModel, Reputation, ReadInt64),
    VANTOR_FIELD(Vantor::PlayerModel, Experience, ReadInt64),
    VANTOR_FIELD(Vantor::PlayerModel, SessionToken, ReadString),
    VANTOR_FIELD(Vantor::PlayerModel, Password, ReadString),
    VANTOR_FIELD(Vantor::PlayerModel, TempPassword, ReadString),
    VANTOR_FIELD(Vantor::PlayerModel, RegisteredTo, ReadString),
    VANTOR_FIELD(Vantor::PlayerModel, PreviousEvents, ReadEnumList<Enumerations::Event>),
    VANTOR_FIELD(Vantor::PlayerModel, UnlockedObjects, ReadEnumList<Enumerations::SpaceObjectType>),
};

const Field<SessionTokenModel> kSessionTokenFields[] = {
    VANTOR_FIELD(SessionTokenModel, PlayerName, ReadString),
    VANTOR_FIELD(SessionTokenModel, SessionToken, ReadString),
};

const Field<HighScoreModel> kHighScoreFields[] = {
    VANTOR_FIELD(HighScoreModel, Statistic, ReadString),
    VANTOR_FIELD(HighScoreModel, Score, ReadString),
    VANTOR_FIELD(HighScoreModel, TimeStamp, ReadString),
    VANTOR_FIELD(HighScoreModel, PlayerName, ReadString),
    VANTOR_FIELD(HighScoreModel, SessionToken, ReadString),
};

const Field<MiniGameModel> kMiniGameFields[] = {
    VANTOR_FIELD(MiniGameModel, MiniGameId, ReadGuid),
    VANTOR_FIELD(MiniGameModel, MiniGameName, ReadString),
    VANTOR_FIELD(MiniGameModel, LastLogin, ReadDateTime),
    VANTOR_FIELD(MiniGameModel, Score, ReadInt64),
    VANTOR_FIELD(MiniGameModel, Lives, ReadInt64),
    VANTOR_FIELD(MiniGameModel, Level, ReadInt64),
    VANTOR_FIELD(MiniGameModel, PlayerName, ReadString),
    VANTOR_FIELD(MiniGameModel, SessionToken, ReadString),
};

const Field<ZorbitPointModel> kZorbitPointFields[] = {
    VANTOR_FIELD(ZorbitPointModel, GameId, ReadNullableString),
    VANTOR_FIELD(ZorbitPointModel, PlayerName, ReadNullableString),
    VANTOR_FIELD(ZorbitPointModel, TimeStamp, ReadDateTime),
};

#undef VANTOR_FIELD
}  // namespace

template <>
Vantor::PlayerModel FromJson<Vantor::PlayerModel>(std::string_view text) {
    // Built without the defaults a text usually replaces; those it leaves out are filled after.
    static const std::size_t id = FieldIndex(kPlayerFields, "PlayerId"),
                             name = FieldIndex(kPlayerFields, "PlayerName"),
                             start = FieldIndex(kPlayerFields, "GameStartTime"),
                             password = FieldIndex(kPlayerFields, "Password");
    return WithParsed(text, [](element root) {
        Vantor::PlayerModel m{Vantor::PlayerModel::Unfilled{}};
        std::uint64_t seen = ReadMembers(root, m, kPlayerFields);
        auto missing = [seen](std::size_t i) { return !(seen >> i & 1); };
        m.FillDefaults(missing(id), missing(name), missing(start), missing(password));
        return m;
    });
}
template <>
SessionTokenModel FromJson<SessionTokenModel>(std::string_view text) {
    return ReadRecord(text, kSessionTokenFields);
}
template <>
HighScoreModel FromJson<HighScoreModel>(std::string_view text) {
    return ReadRecord(text, kHighScoreFields);
}
template <>
MiniGameModel FromJson<MiniGameModel>(std::string_view text) {
    return ReadRecord(text, kMiniGameFields);
}
template <>
ZorbitPointModel FromJson<ZorbitPointModel>(std::string_view text) {
    return ReadRecord(text, kZorbitPointFields);
}
template <>
std::string FromJson<std::string>(std::string_view text) {
    return WithParsed(text, [](element root) {
        if (root.type() != element_type::STRING) Fail({}, "expected a JSON string");
        return std::string(std::string_view(root));
    });
}

}  // namespace Webservice::Models
