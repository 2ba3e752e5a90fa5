#pragma once
// The JSON form of the web-service records, written by our own writer (the form is fixed byte for
// byte) and read with simdjson.
//
// Written form (GetJsonSettings): compact; every record an object whose first member is "$type"
// ("<namespace>.<record>, <module>"), then its members in declared order, a derived record's own
// members before the inherited PlayerName and SessionToken; lists as {"$type":...,"$values":[...]};
// enumerations by member name (a value without a name as its number); GUIDs as 36 lower-case
// characters; date-times as yyyy-MM-ddTHH:mm:ss[.fffffff] plus "Z", the local offset or nothing.
//
// Process-wide default settings: plain JSON (no type annotations, enumerations as numbers) until
// InstallDefaultJsonSettings() is called; WebserviceController calls it when it is created, after
// which every write or read that names no settings of its own uses GetJsonSettings().
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "webservice/models/HighScoreModel.h"
#include "webservice/models/MiniGameModel.h"
#include "webservice/models/PlayerModel.h"
#include "webservice/models/SessionTokenModel.h"
#include "webservice/models/ZorbitPointModel.h"

namespace Webservice::Models {

// The module named after each record's qualified name in "$type".
inline constexpr std::string_view JSON_MODULE_NAME = "Vantor";

struct JsonSettings {
    // "$type" on every object and every collection.
    bool TypeAnnotations = false;
    // Enumerations as member names; as numbers otherwise.
    bool EnumsAsNames = false;

    friend bool operator==(const JsonSettings&, const JsonSettings&) = default;
};

// A new settings object each call: type annotations everywhere, enumerations by name.
JsonSettings GetJsonSettings();

// The process-wide default settings (plain JSON until installed).
const JsonSettings& DefaultJsonSettings();
// Makes GetJsonSettings() the process-wide default; called when WebserviceController is created.
void InstallDefaultJsonSettings();
// Back to plain JSON (for tests that start from a fresh process state).
void ResetDefaultJsonSettings();

// The JSON text of a record with GetJsonSettings().
std::string ToJson(const Vantor::PlayerModel& model);
std::string ToJson(const SessionTokenModel& model);
std::string ToJson(const HighScoreModel& model);
std::string ToJson(const MiniGameModel& model);
std::string ToJson(const ZorbitPointModel& model);
// "null": the JSON of an absent record.
std::string ToJson(std::nullptr_t);
// A JSON string (an answer that is one string, such as a session token or a score list).
std::string ToJsonString(std::string_view text);

// The same with the given settings (DefaultJsonSettings() for files and other local uses).
std::string ToJson(const Vantor::PlayerModel& model, const JsonSettings& settings);
std::string ToJson(const SessionTokenModel& model, const JsonSettings& settings);
std::string ToJson(const HighScoreModel& model, const JsonSettings& settings);
std::string ToJson(const MiniGameModel& model, const JsonSettings& settings);
std::string ToJson(const ZorbitPointModel& model, const JsonSettings& settings);

// A read that fails: text that is not JSON, or whose shape does not fit the record.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer reader: a new record from its default constructor, then each member of the object
// whose name matches a field sets it; other members and every "$type" are skipped; enumerations
// from a name or a number; lists from an array or an object with "$values". Throws JsonReadError.
// FromJson<std::string> reads an answer that is one JSON string.
template <class T>
T FromJson(std::string_view text);

template <>
Vantor::PlayerModel FromJson<Vantor::PlayerModel>(std::string_view text);
template <>
SessionTokenModel FromJson<SessionTokenModel>(std::string_view text);
template <>
HighScoreModel FromJson<HighScoreModel>(std::string_view text);
template <>
MiniGameModel FromJson<MiniGameModel>(std::string_view text);
template <>
ZorbitPointModel FromJson<ZorbitPointModel>(std::string_view text);
template <>
std::string FromJson<std::string>(std::string_view text);

}  // namespace Webservice::Models
