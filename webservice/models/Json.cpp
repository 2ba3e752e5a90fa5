#include "webservice/models/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "engine/core/FloatText.h"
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
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The language makes this first initialization happen once even when several threads
    // write at the same time.
    static const std::string name = JsonWriter::ListTypeName("Enumerations+Event");
    return name;
}
const std::string& SpaceObjectTypeListType() {
    static const std::string name = JsonWriter::ListTypeName("Enumerations+SpaceObjectType");
    return name;
}

template <class E>
void WriteEnumList(JsonTextWriter& w, const std::vector<E>& values, const std::string& typeName) {
    // The list is opened and closed even when there are no values, so an empty vector is written
    // as an empty list and not as null.
    w.BeginList(typeName);
    for (E v : values) w.Enum(v);
    w.EndList();
}

// Keeps an absent string apart from an empty one: absent becomes null, while an empty string is
// still written as a string. ReadNullableString restores the same difference.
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
    // Room for about the last text written on this thread: texts of one player change little,
    // and a first block of this size comes from the allocator's quick lists.
    thread_local std::size_t lastSize = 1000;
    JsonTextWriter w(settings, lastSize + 32);
    w.BeginObject(kPlayerModelType);
    // The comma operator finishes its left side before its right, so each key is written before
    // its value. Written as two arguments of one call, the pair would have no fixed order.
    w.Key("PlayerId"_key), w.Guid(m.PlayerId);
    w.Key("PlayerName"_key), w.String(m.PlayerName);
    w.Key("Version"_key), w.String(m.Version);
    w.Key("LastActionTime"_key), w.DateTime(m.LastActionTime);
    w.Key("CurrentEvent"_key), w.Enum(m.CurrentEvent);
    w.Key("DialogLocation"_key), w.Int(m.DialogLocation);
    w.Key("GameStartTime"_key);
    // A game that has not started has no start time and is written as null. The member is still
    // present, so on reading it counts as seen and FillDefaults is not told that it is missing.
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
    std::string text = w.Finish();
    // Remembered separately for each thread, so no lock is needed. The first writer on a thread
    // asks for 1000 + 32 = 1032; after a text of 1500 characters the next one asks for 1532.
    lastSize = text.size();
    return text;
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
    // The size is an estimate made from the raw lengths of the strings. Characters that JSON has
    // to escape take more room than is counted here.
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
    // Both strings may be absent, so each is tested before its size is taken; an absent one adds
    // nothing to the estimate.
    JsonTextWriter w(settings, 160 + (m.GameId ? m.GameId->size() : 0) +
                                   (m.PlayerName ? m.PlayerName->size() : 0));
    w.BeginObject(kZorbitPointModelType);
    w.Key("GameId"_key), WriteNullableString(w, m.GameId);
    w.Key("PlayerName"_key), WriteNullableString(w, m.PlayerName);
    w.Key("TimeStamp"_key), w.DateTime(m.TimeStamp);
    w.EndObject();
    return w.Finish();
}

// The overloads without settings ask for the current ones at each call and keep no copy of them
// here.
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
// The text for no model at all. It is four characters and not an empty string, so as a request
// body it still counts as a body, and WebserviceController sends an empty one differently.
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
            r = engine::NumberToChars(buf, buf + 32, double(v));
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
            // Capitalized, unlike JSON's own true and false. The quick reader for strings has to
            // use the same spelling, or the result would depend on which path read the text.
            return std::string(bool(v) ? "True" : "False");
        default:
            Fail(member, "expected a string");
    }
}

std::string ReadString(element v, std::string_view member) {
    // Null and an empty string become the same here. Members that must tell them apart use
    // ReadNullableString in their table instead.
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
            // A whole number such as 5.0 is accepted and 5.5 is refused. The bounds are -2^63,
            // which fits, and 2^63, which does not, hence < on one side and >= on the other.
            // Without them the cast below would be undefined for large values. NaN fails the first
            // test because it never equals itself.
            if (std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
                Fail(member, "expected an integer");
            return std::int64_t(d);
        }
        case element_type::STRING: {
            std::string_view s(v);
            std::int64_t n = 0;
            auto r = std::from_chars(s.data(), s.data() + s.size(), n);
            // The whole string must be the number. "-7" is read as -7, but "12abc" stops before
            // the end, and from_chars takes neither a leading space nor a plus sign. Too many
            // digits are reported through r.ec.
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
    // Checked while the value is still 64 bits wide: 2147483648 passes ReadInt64 but is one above
    // the largest 32-bit value. After the cast the difference could no longer be seen.
    if (n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max())
        Fail(member, "integer out of range");
    return std::int32_t(n);
}

// Any number that fits 32 bits, named or not: the writer gives a value without a name as its
// number.
template <class E>
E ReadEnum(element v, std::string_view member) {
    // The number is cast without looking for a name, so the result may equal no enumerator. Code
    // that switches on such a value has to expect that.
    return ReadEnumWith<E>(v, member, [](element n, std::string_view m) {
        return std::optional<E>(static_cast<E>(ReadInt32(n, m)));
    });
}

engine::Guid ReadGuid(element v, std::string_view member) {
    // A value that is not a string and a string that is no GUID both end in the failure below;
    // null gets no special treatment. The function has no return after Fail, so it relies on Fail
    // not coming back.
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

// The same readers for values of the quick form: each sets what its full reader would and gives
// true, or gives false for a value the full reader reads another way or refuses.
namespace q = engine::json::quick;

bool QuickNumberText(const q::Value& v, std::string& out) {
    char buf[24];
    // The longest 64-bit integer, with its sign, is 20 characters, so the buffer of 24 cannot
    // overflow.
    out.assign(buf, std::size_t(std::to_chars(buf, buf + sizeof buf, v.Number).ptr - buf));
    return true;
}

bool QuickValue(const q::Value& v, std::string& out) {
    switch (v.Type) {
        case q::Kind::String:
            out.assign(v.Text);
            return true;
        case q::Kind::Null:
            out.clear();
            return true;
        case q::Kind::Integer:
            return QuickNumberText(v, out);
        case q::Kind::True:
            out = "True";
            return true;
        case q::Kind::False:
            out = "False";
            return true;
        default:
            // False is not an error report. It only hands the text over to the full readers, which
            // then either accept the value or fail with a message that names the member.
            return false;
    }
}

// Null empties it; anything else reads as the plain text would.
bool QuickValue(const q::Value& v, std::optional<std::string>& out) {
    if (v.Type == q::Kind::Null) return out.reset(), true;
    // Read into a separate string first, so that `out` is left as it was when the value is
    // declined.
    std::string text;
    if (!QuickValue(v, text)) return false;
    out = std::move(text);
    return true;
}

bool QuickValue(const q::Value& v, std::int64_t& out) {
    if (v.Type == q::Kind::Integer) return out = v.Number, true;
    if (v.Type != q::Kind::String || v.Text.empty()) return false;
    const char* end = v.Text.data() + v.Text.size();
    // from_chars writes to `out` before the check for leftover text: "42x" sets 42 and still gives
    // false. After a false result the target must not be used; ReadPlayer drops its whole model in
    // that case.
    auto r = std::from_chars(v.Text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

bool QuickValue(const q::Value& v, std::int32_t& out) {
    std::int64_t n = 0;
    // An integer such as 3000000000 is declined here rather than cut down, and the full reader
    // then refuses it as out of range.
    if (!QuickValue(v, n) || n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max())
        return false;
    out = std::int32_t(n);
    return true;
}

template <engine::NamedEnum E>
bool QuickValue(const q::Value& v, E& out) {
    if (v.Type == q::Kind::String) {
        // The index of the name is used directly as the value, so this shortcut holds only while
        // the names are numbered like their enumerators. Text that is not a plain name goes to
        // TryParse.
        if (std::int32_t i = engine::NameIndex<E>(v.Text); i >= 0) return out = E(i), true;
        if (auto e = engine::TryParse<E>(v.Text)) return out = *e, true;
        return false;
    }
    std::int32_t n = 0;
    if (v.Type != q::Kind::Integer || !QuickValue(v, n)) return false;
    // Integers are kept even when they match no enumerator, as ReadEnum does.
    out = static_cast<E>(n);
    return true;
}

bool QuickValue(const q::Value& v, engine::Guid& out) {
    if (v.Type != q::Kind::String) return false;
    auto g = engine::Guid::TryParse(v.Text);
    if (g) out = *g;
    return g.has_value();
}

bool QuickValue(const q::Value& v, engine::DateTime& out) {
    // Null is declined too, so what it means for a date that is not optional is left to
    // ReadDateTime.
    if (v.Type != q::Kind::String) return false;
    auto d = engine::DateTime::TryParseIso(v.Text);
    if (d) out = *d;
    return d.has_value();
}

bool QuickValue(const q::Value& v, std::optional<engine::DateTime>& out) {
    if (v.Type == q::Kind::Null) return out.reset(), true;
    // The optional is given a default date first and then parsed in place. When parsing fails it
    // still holds that default, so the caller has to discard it.
    return QuickValue(v, out.emplace());
}

// A value read whole, then set as its full reader would (chosen by the member's type, which
// names one reader in this file's tables). The form each member is written in is read first
// without looking at what kind of value comes.
template <class M>
bool QuickRead(q::Cursor& c, M& out) {
    q::Value v;
    // An optional string is left out on purpose of type: its member takes the general route at the
    // end, where null, text, numbers and booleans are told apart by the kind that was read.
    constexpr bool fromString =
        std::is_same_v<M, std::string> || std::is_enum_v<M> || std::is_same_v<M, engine::Guid> ||
        std::is_same_v<M, engine::DateTime> || std::is_same_v<M, std::optional<engine::DateTime>>;
    constexpr bool fromInteger = std::is_same_v<M, std::int64_t> || std::is_same_v<M, std::int32_t>;
    if constexpr (fromString) {
        // The first character picks the route. The kind is set by hand because c.String fills in
        // only the text. A failure in this branch is final and is not tried again through c.Read;
        // a null for a string member does not begin with a quote and so reaches the general route.
        if (c.Peek() == '"')
            return v.Type = q::Kind::String, c.String(v.Text) && QuickValue(v, out);
    } else if constexpr (fromInteger) {
        if (const char next = c.Peek(); next == '-' || (next >= '0' && next <= '9'))
            return v.Type = q::Kind::Integer, c.Integer(v.Number) && QuickValue(v, out);
    }
    return c.Read(v) && QuickValue(v, out);
}

// A list: an array, or an object whose last "$values" member is one; null is empty.
template <class E>
bool QuickRead(q::Cursor& c, std::vector<E>& out) {
    // Clearing first means that a member given twice keeps only its last list.
    out.clear();
    // Items are gathered first, so that the list is made once at its size.
    constexpr std::size_t kGather = 128;
    E gathered[kGather];
    std::size_t n = 0;
    auto item = [&](q::Cursor& at) {
        E e{};
        if (!QuickRead(at, e)) return false;
        // A full buffer is moved to the vector before the next item is stored. With 300 items this
        // happens before items 129 and 257, and the insert at the end of the function adds the
        // remaining 44.
        if (n == kGather) out.insert(out.end(), gathered, gathered + n), n = 0;
        gathered[n++] = e;
        return true;
    };
    auto name = [&](std::string_view text) {
        if (n == kGather) out.insert(out.end(), gathered, gathered + n), n = 0;
        const std::int32_t i = engine::NameIndex<E>(text);
        if (i < 0) return false;  // a number in text, or no member: read as the full reader does
        gathered[n++] = E(i);
        return true;
    };
    // Tries the list as names only, then item by item, which also takes numbers. A list like ["A",
    // 7] may have gathered its first item before the first pass gives up, so both the vector and
    // the count are reset; otherwise that item would appear twice. The reset at the top also makes
    // the last of several "$values" members win.
    auto array = [&](q::Cursor& at) {
        out.clear(), n = 0;
        if (at.StringItems(name)) return true;
        out.clear(), n = 0;
        return at.Items(item);
    };
    bool read = false;
    switch (c.Peek()) {
        case 'n': {
            q::Value v;
            // The vector is already empty, so a null needs only to be consumed.
            return c.Read(v);
        }
        case '[':
            read = array(c);
            break;
        case '{': {
            bool found = false;
            read = c.Members([&](std::string_view name, q::Cursor& at) {
                // Other members, such as the type name that the writer adds, are read only to move
                // past them.
                if (name != "$values") {
                    q::Value skipped;
                    return at.Read(skipped);
                }
                found = true;
                return at.Peek() == '[' && array(at);
            });
            // An object without "$values" is declined instead of being taken as an empty list,
            // which leaves the decision to the full reader.
            read = read && found;
            break;
        }
        default:
            return false;
    }
    out.insert(out.end(), gathered, gathered + n);
    return read;
}

#define VANTOR_FIELD VANTOR_JSON_FIELD_QUICK
// Lists the same members that ToJson writes for a player; one added to only one side would not
// survive a round trip. The position in this table is also the member's bit in the 64-bit `seen`
// mask, so the table must not grow beyond 64 entries.
const Field<Vantor::PlayerModel> kPlayerFields[] = {
    VANTOR_FIELD(Vantor::PlayerModel, PlayerId, ReadGuid, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, PlayerName, ReadString, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, Version, ReadString, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, LastActionTime, ReadDateTime, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, CurrentEvent, ReadEnum<Enumerations::Event>, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, DialogLocation, ReadInt32, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, GameStartTime, ReadNullableDateTime, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, Credits, ReadInt64, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, RnD, ReadInt64, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, Reputation, ReadInt64, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, Experience, ReadInt64, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, SessionToken, ReadString, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, Password, ReadString, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, TempPassword, ReadString, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, RegisteredTo, ReadString, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, PreviousEvents, ReadEnumList<Enumerations::Event>, QuickRead),
    VANTOR_FIELD(Vantor::PlayerModel, UnlockedObjects, ReadEnumList<Enumerations::SpaceObjectType>,
                 QuickRead),
};

const Field<SessionTokenModel> kSessionTokenFields[] = {
    VANTOR_FIELD(SessionTokenModel, PlayerName, ReadString, QuickRead),
    VANTOR_FIELD(SessionTokenModel, SessionToken, ReadString, QuickRead),
};

// TimeStamp is plain text in this model, so its content is not checked as a date. The member of
// the same name in ZorbitPointModel is parsed as one.
const Field<HighScoreModel> kHighScoreFields[] = {
    VANTOR_FIELD(HighScoreModel, Statistic, ReadString, QuickRead),
    VANTOR_FIELD(HighScoreModel, Score, ReadString, QuickRead),
    VANTOR_FIELD(HighScoreModel, TimeStamp, ReadString, QuickRead),
    VANTOR_FIELD(HighScoreModel, PlayerName, ReadString, QuickRead),
    VANTOR_FIELD(HighScoreModel, SessionToken, ReadString, QuickRead),
};

const Field<MiniGameModel> kMiniGameFields[] = {
    VANTOR_FIELD(MiniGameModel, MiniGameId, ReadGuid, QuickRead),
    VANTOR_FIELD(MiniGameModel, MiniGameName, ReadString, QuickRead),
    VANTOR_FIELD(MiniGameModel, LastLogin, ReadDateTime, QuickRead),
    VANTOR_FIELD(MiniGameModel, Score, ReadInt64, QuickRead),
    VANTOR_FIELD(MiniGameModel, Lives, ReadInt64, QuickRead),
    VANTOR_FIELD(MiniGameModel, Level, ReadInt64, QuickRead),
    VANTOR_FIELD(MiniGameModel, PlayerName, ReadString, QuickRead),
    VANTOR_FIELD(MiniGameModel, SessionToken, ReadString, QuickRead),
};

// Both strings use the nullable reader, so a null stays absent and is written as null again.
const Field<ZorbitPointModel> kZorbitPointFields[] = {
    VANTOR_FIELD(ZorbitPointModel, GameId, ReadNullableString, QuickRead),
    VANTOR_FIELD(ZorbitPointModel, PlayerName, ReadNullableString, QuickRead),
    VANTOR_FIELD(ZorbitPointModel, TimeStamp, ReadDateTime, QuickRead),
};

#undef VANTOR_FIELD

Vantor::PlayerModel ReadPlayer(std::string_view text, bool quick) {
    // Built without the defaults a text usually replaces; those it leaves out are filled after.
    static const std::size_t id = FieldIndex(kPlayerFields, "PlayerId"),
                             name = FieldIndex(kPlayerFields, "PlayerName"),
                             start = FieldIndex(kPlayerFields, "GameStartTime"),
                             password = FieldIndex(kPlayerFields, "Password");
    auto fill = [](Vantor::PlayerModel& m, std::uint64_t seen) {
        // Tests one bit of the mask. PlayerName is at index 1, so a text holding only that member
        // gives seen = 2: the name counts as present, while the id, the start time and the
        // password are reported to FillDefaults as missing.
        auto missing = [seen](std::size_t i) { return !(seen >> i & 1); };
        m.FillDefaults(missing(id), missing(name), missing(start), missing(password));
    };
    if (quick) {
        Vantor::PlayerModel m{Vantor::PlayerModel::Unfilled{}};
        // Has no value until QuickReadMembers sets it, and is used only when that call succeeds.
        std::uint64_t seen;
        if (QuickReadMembers(text, m, kPlayerFields, seen)) {
            fill(m, seen);
            return m;
        }
    }
    return WithParsed(text, [&](element root) {
        // Starts from a new model, so nothing that a declined quick reading had already set can
        // show up in the result.
        Vantor::PlayerModel m{Vantor::PlayerModel::Unfilled{}};
        // ReadMembers is an argument, so it has finished setting the members of `m` before `fill`
        // begins. The defaults are thus added last and only for what the text left out.
        fill(m, ReadMembers(root, m, kPlayerFields));
        return m;
    });
}
}  // namespace

template <>
Vantor::PlayerModel FromJson<Vantor::PlayerModel>(std::string_view text) {
    return ReadPlayer(text, true);
}
template <>
Vantor::PlayerModel FromJsonThroughParser<Vantor::PlayerModel>(std::string_view text) {
    // Goes straight to the parser. The same text must give the same model as FromJson, because a
    // quick reader may accept a value only when it sets what the full reader would.
    return ReadPlayer(text, false);
}
template <>
SessionTokenModel FromJson<SessionTokenModel>(std::string_view text) {
    return ReadRecord(text, kSessionTokenFields, true);
}
template <>
SessionTokenModel FromJsonThroughParser<SessionTokenModel>(std::string_view text) {
    return ReadRecord(text, kSessionTokenFields, false);
}
template <>
HighScoreModel FromJson<HighScoreModel>(std::string_view text) {
    return ReadRecord(text, kHighScoreFields, true);
}
template <>
HighScoreModel FromJsonThroughParser<HighScoreModel>(std::string_view text) {
    return ReadRecord(text, kHighScoreFields, false);
}
template <>
MiniGameModel FromJson<MiniGameModel>(std::string_view text) {
    return ReadRecord(text, kMiniGameFields, true);
}
template <>
MiniGameModel FromJsonThroughParser<MiniGameModel>(std::string_view text) {
    return ReadRecord(text, kMiniGameFields, false);
}
template <>
ZorbitPointModel FromJson<ZorbitPointModel>(std::string_view text) {
    return ReadRecord(text, kZorbitPointFields, true);
}
template <>
ZorbitPointModel FromJsonThroughParser<ZorbitPointModel>(std::string_view text) {
    return ReadRecord(text, kZorbitPointFields, false);
}
template <>
std::string FromJson<std::string>(std::string_view text) {
    return WithParsed(text, [](element root) {
        // Stricter than a string member: a number, a boolean or null as the whole text is refused.
        // The member name is empty because the failure concerns the root value.
        if (root.type() != element_type::STRING) Fail({}, "expected a JSON string");
        // The copy is made inside the callback, so the result does not refer to the parsed
        // document.
        return std::string(std::string_view(root));
    });
}

}  // namespace Webservice::Models
