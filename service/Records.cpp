/*
 * Converts a player or mini-game between three forms: the JSON a client exchanges, the in-memory
 * record and the stored row. One constant table of fields drives the player side: the SQL text
 * helpers, the body reader and the answer writer all walk it in the same order. Columns,
 * placeholders and bound values therefore line up only while that order is shared. A body goes
 * through the record reader into a row plus a bit mask of the members it had, and the mask later
 * decides which progress values replace stored ones. An answer runs the other way, from the row to
 * a record and then to JSON.
 */
#include "service/Records.h"

#include "engine/core/DateTime.h"
#include "engine/core/Guid.h"
#include "engine/json/JsonWriter.h"
#include "webservice/models/Json.h"

namespace service {
namespace {

using engine::JsonWriter;
using Vantor::PlayerModel;

// One value in the records' written form.
template <class F>
std::string Fragment(F&& write) {
    // The writer appends to `out`, so `out` is declared first and outlives it.
    std::string out;
    JsonWriter w(out, engine::GetJsonSettings());
    write(w);
    return out;
}

template <class E>
std::string EnumArray(const std::vector<E>& values) {
    // A plain array: the reader takes it as well as the annotated form, and it keeps rows small.
    return Fragment([&](JsonWriter& w) {
        // An empty vector still gives an empty array, not null, so the fragment is a complete JSON
        // value.
        w.BeginArray();
        for (E v : values) w.Enum(v);
        w.EndArray();
    });
}

std::string DateTimeFragment(const engine::DateTime& d) {
    return Fragment([&](JsonWriter& w) { w.DateTime(d); });
}

using P = PlayerField;
// Without Progress, a name or e-mail in a body reaches the row read from it, but OverProgress
// leaves the stored one in place.
constexpr unsigned STORED = P::Inserted | P::FromBody;
constexpr unsigned PROGRESS = P::Inserted | P::Progress | P::FromBody;

// Fields whose value passes unchanged between the record and the row.
#define VANTOR_SAME(member)                                          \
    [](const PlayerModel& m, PlayerRow& r) { r.member = m.member; }, \
        [](const PlayerRow& r, PlayerModel& m) { m.member = decltype(m.member)(r.member); }

// The players table's columns, in order; a fragment's answer side is read back by the records'
// reader (see WritePlayer).
const PlayerField FIELDS[] = {
    {"PlayerId",
     "id",
     &PlayerRow::Id,
     nullptr,
     P::Inserted,
     {},
     nullptr,
     [](const PlayerRow& r, PlayerModel& m) { m.PlayerId = engine::Guid::Parse(r.Id); }},
    {"PlayerName",
     "name",
     &PlayerRow::Name,
     nullptr,
     STORED,
     {},
     [](const PlayerModel& m, PlayerRow& r) { r.Name = m.PlayerName; },
     [](const PlayerRow& r, PlayerModel& m) { m.PlayerName = r.Name; }},
    {"RegisteredTo",
     "email",
     &PlayerRow::RegisteredTo,
     nullptr,
     STORED,
     {},
     VANTOR_SAME(RegisteredTo)},
    {"Version",
     "version",
     &PlayerRow::Version,
     nullptr,
     PROGRESS,
     {},
     [](const PlayerModel& m, PlayerRow& r) { r.Version = m.Version.substr(0, 64); },
     [](const PlayerRow& r, PlayerModel& m) { m.Version = r.Version; }},
    {"LastActionTime",
     "last_action_time",
     &PlayerRow::LastActionTime,
     nullptr,
     PROGRESS | P::Fragment,
     {},
     [](const PlayerModel& m, PlayerRow& r) {
         r.LastActionTime = DateTimeFragment(m.LastActionTime);
     },
     nullptr},
    {"CurrentEvent",
     "current_event",
     &PlayerRow::CurrentEvent,
     nullptr,
     PROGRESS | P::Fragment,
     {},
     [](const PlayerModel& m, PlayerRow& r) {
         r.CurrentEvent = Fragment([&](JsonWriter& w) { w.Enum(m.CurrentEvent); });
     },
     nullptr},
    {"DialogLocation",
     "dialog_location",
     nullptr,
     &PlayerRow::DialogLocation,
     PROGRESS,
     {},
     VANTOR_SAME(DialogLocation)},
    {"GameStartTime",
     "game_start_time",
     &PlayerRow::GameStartTime,
     nullptr,
     PROGRESS | P::Fragment,
     {},
     [](const PlayerModel& m, PlayerRow& r) {
         // An unset time becomes the bare word null, because WritePlayer pastes this text in as a
         // member's value and an empty text there would not be JSON.
         r.GameStartTime = m.GameStartTime ? DateTimeFragment(*m.GameStartTime) : "null";
     },
     nullptr},
    {"Credits", "credits", nullptr, &PlayerRow::Credits, PROGRESS, PlayerColumn::Credits,
     VANTOR_SAME(Credits)},
    {"RnD", "rnd", nullptr, &PlayerRow::RnD, PROGRESS, PlayerColumn::RnD, VANTOR_SAME(RnD)},
    {"Reputation", "reputation", nullptr, &PlayerRow::Reputation, PROGRESS,
     PlayerColumn::Reputation, VANTOR_SAME(Reputation)},
    {"Experience", "experience", nullptr, &PlayerRow::Experience, PROGRESS,
     PlayerColumn::Experience, VANTOR_SAME(Experience)},
    // Not a member of the record: a client may send it beside the record's members.
    {"LaunchDifficulty", "launch_difficulty", nullptr, &PlayerRow::LaunchDifficulty, PROGRESS,
     PlayerColumn::LaunchDifficulty, nullptr, nullptr},
    {"PreviousEvents",
     "previous_events",
     &PlayerRow::PreviousEvents,
     nullptr,
     PROGRESS | P::Fragment,
     {},
     [](const PlayerModel& m, PlayerRow& r) { r.PreviousEvents = EnumArray(m.PreviousEvents); },
     nullptr},
    {"UnlockedObjects",
     "unlocked_objects",
     &PlayerRow::UnlockedObjects,
     nullptr,
     PROGRESS | P::Fragment,
     {},
     [](const PlayerModel& m, PlayerRow& r) { r.UnlockedObjects = EnumArray(m.UnlockedObjects); },
     nullptr},
    {"", "password_hash", &PlayerRow::PasswordHash, nullptr, P::Inserted, {}, nullptr, nullptr},
    {"", "temp_password_hash", &PlayerRow::TempPasswordHash, nullptr, 0, {}, nullptr, nullptr},
    {"",
     "temp_password_expires",
     nullptr,
     &PlayerRow::TempPasswordExpires,
     0,
     {},
     nullptr,
     nullptr},
};
#undef VANTOR_SAME

// `had` is 32 bits wide and a field's index is its bit, so a thirty-third field needs a wider mask
// first: shifting a 32-bit value by 32 is undefined.
static_assert(std::size(FIELDS) <= 32, "PlayerBody::had has a bit per field");

// Joins what `item` returns for each chosen field. A field is chosen when it shares at least one
// bit with `use`, so Inserted | Progress means either of them, not both. `n` counts chosen fields
// rather than table positions, which keeps placeholder numbers free of gaps.
template <class F>
std::string JoinFields(unsigned use, F&& item) {
    std::string out;
    int n = 0;
    for (const auto& f : FIELDS) {
        if (use && !(f.use & use)) continue;
        if (!out.empty()) out += ", ";
        out += item(f, n++);
    }
    return out;
}

}  // namespace

std::span<const PlayerField> PlayerFields() {
    return FIELDS;
}

// A field without a ranking holds an empty optional, which equals no column, so it can't match by
// accident. A new PlayerColumn value needs a field that carries it, or this throws.
const PlayerField& RankedField(PlayerColumn column) {
    for (const auto& f : FIELDS)
        if (f.ranked == column) return f;
    throw std::invalid_argument("no field ranks by this column");
}

// The match is exact, including case. "Credits" gives its column, while "PlayerId" gives nothing,
// because it is a field but orders no ranking.
std::optional<PlayerColumn> RankingNamed(std::string_view member) {
    for (const auto& f : FIELDS)
        if (f.ranked && f.member == member) return f.ranked;
    return std::nullopt;
}

std::string PlayerColumnList(unsigned use) {
    return JoinFields(use, [](const PlayerField& f, int) { return std::string(f.column); });
}

// With Progress, mark '$' and first 2 the text begins "version = $2, last_action_time = $3".
// Values must be bound with the same `use`, as ForEachPlayerValue does, to meet their numbers.
std::string PlayerAssignments(unsigned use, char mark, int first) {
    return JoinFields(use, [&](const PlayerField& f, int n) {
        return std::string(f.column) + " = " + mark + std::to_string(first + n);
    });
}

// Mark '$', first 1 and count 3 give "$1, $2, $3"; a count of zero or less gives an empty text.
std::string Placeholders(char mark, int first, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ", ";
        out += mark + std::to_string(first + i);
    }
    return out;
}

// Zero counts no field here, whereas PlayerColumnList takes zero as every field.
int PlayerFieldCount(unsigned use) {
    int n = 0;
    for (const auto& f : FIELDS) n += (f.use & use) ? 1 : 0;
    return n;
}

// The shift binds tighter than the `&`. With had = 10 (bits 1 and 3), "Version" at index 3 gives
// 10 >> 3 = 1, so true; "RegisteredTo" at index 2 gives 2, whose low bit is 0, so false. A name
// not in the table is false too.
bool PlayerBody::Had(std::string_view member) const {
    for (std::size_t i = 0; i < std::size(FIELDS); ++i)
        if (FIELDS[i].member == member) return (had >> i & 1) != 0;
    return false;
}

PlayerRow PlayerBody::OverProgress(const PlayerRow& stored) const {
    // Starting from a full copy keeps the id, name, e-mail and password hashes, as well as any
    // progress field the body left out.
    PlayerRow out = stored;
    for (std::size_t i = 0; i < std::size(FIELDS); ++i) {
        const auto& f = FIELDS[i];
        if (!f.Has(P::Progress) || !(had >> i & 1)) continue;
        // A field sets exactly one of `text` and `number`; the null one must not be followed.
        if (f.text)
            out.*f.text = row.*f.text;
        else
            out.*f.number = row.*f.number;
    }
    return out;
}

// The record reader supplies the values and the parsed `body` tells which members were present, so
// both arguments must come from the same text. A member that was left out still gets a value in
// `row`; callers tell the two cases apart through `had`.
PlayerBody ReadPlayerBody(const JsonObject& body, std::string_view text) {
    PlayerModel m{PlayerModel::Unfilled{}};
    try {
        m = Webservice::Models::FromJson<PlayerModel>(text);
    } catch (const engine::JsonReadError&) {
        throw ApiError{400, "not a player record"};
    }
    PlayerBody out;
    for (std::size_t i = 0; i < std::size(FIELDS); ++i) {
        const auto& f = FIELDS[i];
        // The password columns have no member name, so no body can set them or their bits.
        if (f.member.empty()) continue;
        // Presence is noted before the FromBody test, so PlayerId sets its bit although its value
        // is not copied. The cast keeps the shift unsigned up to bit 31.
        if (body.Has(f.member)) out.had |= std::uint32_t(1) << i;
        if (!f.Has(P::FromBody)) continue;
        // A FromBody field without `fromRecord` is read as a whole number straight from the body,
        // 0 when absent, so such a field must have `number` set.
        if (f.fromRecord)
            f.fromRecord(m, out.row);
        else
            out.row.*f.number = body.OptionalInt(f.member).value_or(0);
    }
    return out;
}

// Builds the record in two passes: the fragments go through the JSON reader together, then the
// plain fields are copied over by their `toRecord`.
std::string WritePlayer(const PlayerRow& row, const std::string& token) {
    // The stored fragments are the records' own form, so the reader turns them back into values.
    std::string stored = "{";
    for (const auto& f : FIELDS) {
        if (!f.Has(P::Fragment)) continue;
        // The text starts as one brace, so a size above 1 means a member is already there and a
        // comma is due.
        if (stored.size() > 1) stored += ',';
        stored += '"';
        stored += f.member;
        stored += "\":";
        // The fragment goes in unquoted, as it is already JSON. A row with an empty fragment would
        // leave a member without a value.
        stored += row.*f.text;
    }
    stored += '}';
    PlayerModel m = Webservice::Models::FromJson<PlayerModel>(stored);
    // This must follow the read above, whose assignment replaces the whole record and would wipe
    // these values.
    for (const auto& f : FIELDS)
        if (f.toRecord) f.toRecord(row, m);
    m.SessionToken = token;
    // Never a password or a hash in an answer.
    m.Password.clear();
    m.TempPassword.clear();
    return Webservice::Models::ToJson(m);
}

std::string WriteMiniGame(const MiniGameRow& row, const std::string& playerName,
                          const std::string& token) {
    Webservice::Models::MiniGameModel m;
    m.MiniGameId = engine::Guid::Parse(row.Id);
    m.MiniGameName = row.Name;
    std::string_view stamp = row.LastLogin;
    // The stored time is JSON text with its quotes, which the ISO parser gets without: a text of 5
    // characters is cut to the 3 inside. The size test keeps size() - 2 from wrapping on a lone
    // quote. A time that can't be parsed becomes a default DateTime instead of failing the answer.
    if (stamp.size() >= 2 && stamp.front() == '"') stamp = stamp.substr(1, stamp.size() - 2);
    m.LastLogin = engine::DateTime::TryParseIso(stamp).value_or(engine::DateTime());
    m.Score = row.Score;
    m.Lives = row.Lives;
    m.Level = row.Level;
    m.PlayerName = playerName;
    m.SessionToken = token;
    return Webservice::Models::ToJson(m);
}

// Uses the same writer call as DateTimeFragment, so the result has the form of a stored date
// column.
std::string JsonNow(std::int64_t unixSeconds) {
    return Fragment(
        [&](JsonWriter& w) { w.DateTime(engine::DateTime::FromUnixSeconds(unixSeconds)); });
}

std::string NewGuid() {
    return engine::Guid::NewGuid().ToString();
}

}  // namespace service
