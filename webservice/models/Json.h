#pragma once
// The JSON form of the web-service records, written with the engine's writer (the form is fixed
// byte for byte, engine/json/JsonWriter.h) and read with the engine's reader helpers.
//
// Written form (engine::GetJsonSettings): compact; every record an object whose first member is
// "$type" ("<namespace>.<record>, <module>"), then its members in declared order, a derived
// record's own members before the inherited PlayerName and SessionToken; lists as
// {"$type":...,"$values":[...]}; enumerations by member name (a value without a name as its
// number); GUIDs as 36 lower-case characters; date-times as yyyy-MM-ddTHH:mm:ss[.fffffff] plus
// "Z", the local offset or nothing.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/json/JsonReadError.h"
#include "engine/json/JsonSettings.h"
#include "webservice/models/HighScoreModel.h"
#include "webservice/models/MiniGameModel.h"
#include "webservice/models/PlayerModel.h"
#include "webservice/models/SessionTokenModel.h"
#include "webservice/models/ZorbitPointModel.h"

namespace Webservice::Models {

// The JSON text of a record with GetJsonSettings().
std::string ToJson(const Vantor::PlayerModel& model);
std::string ToJson(const SessionTokenModel& model);
std::string ToJson(const HighScoreModel& model);
std::string ToJson(const MiniGameModel& model);
std::string ToJson(const ZorbitPointModel& model);
// "null": the JSON of an absent record.
std::string ToJson(std::nullptr_t);

// The same with the given settings (engine::DefaultJsonSettings() for files and other local uses).
std::string ToJson(const Vantor::PlayerModel& model, const engine::JsonSettings& settings);
std::string ToJson(const SessionTokenModel& model, const engine::JsonSettings& settings);
std::string ToJson(const HighScoreModel& model, const engine::JsonSettings& settings);
std::string ToJson(const MiniGameModel& model, const engine::JsonSettings& settings);
std::string ToJson(const ZorbitPointModel& model, const engine::JsonSettings& settings);

// The answer reader: a new record from its default constructor, then each member of the object
// whose name matches a field sets it; other members and every "$type" are skipped; enumerations
// from a name or a number; lists from an array or an object with "$values". Throws
// engine::JsonReadError.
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

// The same reader without its quick pass over texts in the plain written form: always through
// the full JSON parser. The same record or the same failure as FromJson; for tests that hold the
// two to that.
template <class T>
T FromJsonThroughParser(std::string_view text);

template <>
Vantor::PlayerModel FromJsonThroughParser<Vantor::PlayerModel>(std::string_view text);
template <>
SessionTokenModel FromJsonThroughParser<SessionTokenModel>(std::string_view text);
template <>
HighScoreModel FromJsonThroughParser<HighScoreModel>(std::string_view text);
template <>
MiniGameModel FromJsonThroughParser<MiniGameModel>(std::string_view text);
template <>
ZorbitPointModel FromJsonThroughParser<ZorbitPointModel>(std::string_view text);

}  // namespace Webservice::Models
