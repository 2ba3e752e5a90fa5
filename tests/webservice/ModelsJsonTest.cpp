/*
 * These tests pin the JSON text of the web-service records and how such text is read back. Records
 * go out through ToJson, which drives a JsonWriter under a JsonSettings value, and come back
 * through FromJson or FromJsonThroughParser. Expected texts are compared literally, so member
 * order, type annotations and number forms are part of what is fixed. The fixture sets a known
 * password digest and resets shared static state around a test; tests that depend on local time
 * also choose a time zone, which the fixture puts back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <regex>

#include "Harness.h"
#include "Zone.h"
#include "engine/json/JsonWriter.h"
#include "engine/store/Settings.h"
#include "webservice/models/Json.h"

using namespace Webservice::Models;
using namespace engine;
using engine::DateTime;
using engine::DateTimeKind;
using Enumerations::Event;
using Enumerations::SpaceObjectType;
using Vantor::PlayerModel;

namespace {
// Holds the 86 characters before the padding; the tests append "==" where they compare, so a match
// against this constant alone would fail.
const std::string kDigest(86, 'A');  // the configured digest's form: 88 characters ending "=="
// The annotation a typed list carries: the generic list type with its one argument in double
// brackets, then the assembly name. The element type has an assembly name of its own inside the
// brackets.
const std::string kEventList =
    "System.Collections.Generic.List`1[[Enumerations+Event, Vantor]], Vantor";
const std::string kKindList =
    "System.Collections.Generic.List`1[[Enumerations+SpaceObjectType, Vantor]], Vantor";

class ModelsJsonTest : public ::testing::Test {
protected:
    // Building on Defaults instead of the current settings drops whatever an earlier test had set.
    // Players constructed without a password then get this digest, which the tests below look for.
    void SetUp() override {
        engine::SettingsValues values = engine::Settings::Defaults();
        values.DefaultPasswordDigest = kDigest + "==";
        engine::Settings::Set(values);
        testing_support::ResetStaticState();
    }
    // Takes a POSIX zone string, where the sign runs opposite to the written offset: "IST-5:30"
    // means local time is UTC+05:30. Tests that skip this call run in the zone of the process.
    void UseZone(const char* tz) { _zone.Use(tz); }
    void TearDown() override {
        _zone.Restore();
        testing_support::ResetStaticState();
    }

private:
    testing_support::ZoneOverride _zone;
};

// Takes a plain function pointer, so a lambda passed here cannot capture. The text is returned
// while the writer still exists, which works because the writer leaves nothing to be flushed at
// its end; WriterTextIsCompleteAfterEveryCall holds it to that.
std::string WriteWith(void (*fn)(JsonWriter&)) {
    std::string out;
    JsonWriter w(out, GetJsonSettings());
    fn(w);
    return out;
}
}  // namespace

// The whole text of a guest record, with its random id and construction time pinned.
TEST_F(ModelsJsonTest, GuestPlayerByteForByte) {
    // Summer time in this zone runs from the second Sunday of March to the first Sunday of
    // November, so the December date below is written with the standard offset, -05:00.
    UseZone("EST5EDT,M3.2.0,M11.1.0");
    PlayerModel guest("guest");
    guest.PlayerId = engine::Guid::Parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
    // The fraction counts ticks of 100 ns: 1,234,500 of 10,000,000 is 0.12345 s. Trailing zeros
    // are dropped, so the text ends in ".12345" and not ".1234500".
    guest.GameStartTime = DateTime(2026, 12, 22, 18, 30, 5, 1'234'500, DateTimeKind::Local);
    // Comparing the complete text catches a reordered, renamed or added member, which searching
    // for fragments would miss. The id was parsed from capitals and is expected in lower case.
    EXPECT_EQ(ToJson(guest),
              "{\"$type\":\"Vantor.PlayerModel, Vantor\","
              "\"PlayerId\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"PlayerName\":\"guest\","
              "\"Version\":\"\",\"LastActionTime\":\"0001-01-01T00:00:00\","
              "\"CurrentEvent\":\"Launch\",\"DialogLocation\":0,"
              "\"GameStartTime\":\"2026-12-22T18:30:05.12345-05:00\",\"Credits\":0,\"RnD\":0,"
              "\"Reputation\":0,\"Experience\":0,\"SessionToken\":\"\",\"Password\":\"" +
                  kDigest +
                  "==\",\"TempPassword\":\"\",\"RegisteredTo\":\"\","
                  "\"PreviousEvents\":{\"$type\":\"" +
                  kEventList +
                  "\",\"$values\":[]},"
                  "\"UnlockedObjects\":{\"$type\":\"" +
                  kKindList + "\",\"$values\":[]}}");
}

TEST_F(ModelsJsonTest, NewPlayerDefaults) {
    UseZone("IST-5:30");
    // The constructor reads the clock itself, so the two readings around it give the range its
    // start time must fall in. The start time is local, hence the conversion to UTC before ticks
    // are compared.
    DateTime before = DateTime::UtcNow();
    PlayerModel guest("guest");
    DateTime after = DateTime::UtcNow();
    EXPECT_EQ(guest.PlayerName, "guest");
    EXPECT_FALSE(guest.PlayerId.IsEmpty());
    // A second guest must draw a different id; the shared name does not determine it.
    EXPECT_NE(PlayerModel("guest").PlayerId, guest.PlayerId);
    EXPECT_EQ(guest.Password, kDigest + "==");
    EXPECT_EQ(guest.CurrentEvent, Event::Launch);
    EXPECT_EQ(guest.LastActionTime, DateTime());
    ASSERT_TRUE(guest.GameStartTime.has_value());
    EXPECT_EQ(guest.GameStartTime->Kind(), DateTimeKind::Local);
    EXPECT_LE(before.Ticks(), guest.GameStartTime->ToUniversalTime().Ticks());
    EXPECT_LE(guest.GameStartTime->ToUniversalTime().Ticks(), after.Ticks());
    std::string json = ToJson(guest);
    // The fraction is optional in the pattern because a start time that falls on a whole second is
    // written without one. The offset must be the chosen zone's +05:30.
    EXPECT_TRUE(
        std::regex_search(json, std::regex("\"GameStartTime\":\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:"
                                           "\\d\\d(\\.\\d{1,7})?\\+05:30\"")))
        << json;
    // Without a name argument the constructor falls back to the machine's name, which must not be
    // empty or the comparison would prove little.
    EXPECT_EQ(PlayerModel().PlayerName, PlayerModel::MachineName());
    EXPECT_FALSE(PlayerModel::MachineName().empty());
}

TEST_F(ModelsJsonTest, OtherRecordsInDeclaredOrderDerivedMembersFirst) {
    SessionTokenModel token("ann", "t0k");
    EXPECT_EQ(ToJson(token),
              "{\"$type\":\"Webservice.Models.SessionTokenModel, Vantor\",\"PlayerName\":\"ann\","
              "\"SessionToken\":\"t0k\"}");
    // The members particular to a score come first and PlayerName and SessionToken last, although
    // PlayerName is assigned last here only by chance: the order is fixed by the type, not by
    // assignment.
    HighScoreModel score;
    score.Statistic = "Zorbit";
    score.Score = "12";
    score.PlayerName = "ann";
    EXPECT_EQ(ToJson(score),
              "{\"$type\":\"Webservice.Models.HighScoreModel, Vantor\",\"Statistic\":\"Zorbit\","
              "\"Score\":\"12\",\"TimeStamp\":\"\",\"PlayerName\":\"ann\",\"SessionToken\":\"\"}");
    // An untouched record writes its defaults in full: an all-zero id, the earliest date, and 5
    // lives where the other numbers are 0.
    EXPECT_EQ(ToJson(MiniGameModel()),
              "{\"$type\":\"Webservice.Models.MiniGameModel, Vantor\","
              "\"MiniGameId\":\"00000000-0000-0000-0000-000000000000\",\"MiniGameName\":\"\","
              "\"LastLogin\":\"0001-01-01T00:00:00\",\"Score\":0,\"Lives\":5,\"Level\":0,"
              "\"PlayerName\":\"\",\"SessionToken\":\"\"}");
    // GameId and PlayerName are optional in this record, so unset they are written as null, unlike
    // the empty strings of the records above.
    EXPECT_EQ(ToJson(ZorbitPointModel()),
              "{\"$type\":\"Webservice.Models.ZorbitPointModel, Vantor\",\"GameId\":null,"
              "\"PlayerName\":null,\"TimeStamp\":\"0001-01-01T00:00:00\"}");
    ZorbitPointModel point;
    point.GameId = "Zorbit";
    point.PlayerName = "ann";
    EXPECT_EQ(ToJson(point),
              "{\"$type\":\"Webservice.Models.ZorbitPointModel, Vantor\",\"GameId\":\"Zorbit\","
              "\"PlayerName\":\"ann\",\"TimeStamp\":\"0001-01-01T00:00:00\"}");
    // A null value is still a complete JSON text. In the string below, the semicolons pass
    // unchanged and the quote is escaped.
    EXPECT_EQ(ToJson(nullptr), "null");
    EXPECT_EQ(ToJsonString("a;1;b\"2"), "\"a;1;b\\\"2\"");
}

TEST_F(ModelsJsonTest, ListsEnumsAndTheProcessDefault) {
    PlayerModel p("ann");
    p.PlayerId = engine::Guid();
    p.GameStartTime.reset();
    p.CurrentEvent = static_cast<Event>(42);  // a value without a member name
    p.PreviousEvents = {Event::PlayerNameSelect, Event::PasswordSelect};
    p.UnlockedObjects = {SpaceObjectType::Zenit};
    std::string annotated = ToJson(p);
    // An enum value that has no name falls back to its bare number, even under the settings that
    // otherwise write names.
    EXPECT_NE(annotated.find("\"CurrentEvent\":42,"), std::string::npos);
    // An unset start time is written as null, not left out. The reader depends on the difference,
    // because an absent member gets the current time instead.
    EXPECT_NE(annotated.find("\"GameStartTime\":null,"), std::string::npos);
    EXPECT_NE(annotated.find("\"$values\":[\"PlayerNameSelect\",\"PasswordSelect\"]}"),
              std::string::npos);
    // The closing run ends the value array, its wrapper object and the record, so this also shows
    // that UnlockedObjects is the last member.
    EXPECT_NE(annotated.find("\"$values\":[\"Zenit\"]}}"), std::string::npos);

    // Plain JSON until the client component installs its settings.
    EXPECT_EQ(DefaultJsonSettings(), JsonSettings{});
    std::string plain = ToJson(p, DefaultJsonSettings());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the first member follows the brace directly, with no annotation between.
    EXPECT_EQ(plain.rfind("{\"PlayerId\":", 0), 0u) << plain;
    EXPECT_EQ(plain.find("$type"), std::string::npos);
    // Without annotations a list is a bare array and enums are numbers: PlayerNameSelect is 1,
    // PasswordSelect 2 and Zenit 112.
    EXPECT_NE(plain.find("\"PreviousEvents\":[1,2],\"UnlockedObjects\":[112]}"), std::string::npos);
    // This changes the default for the whole process. The checks of the plain form have to stay
    // above it, and the same call to ToJson gives the annotated text from here on.
    InstallDefaultJsonSettings();
    EXPECT_EQ(ToJson(p, DefaultJsonSettings()), annotated);
    // Plain and annotated texts read to the same record.
    EXPECT_EQ(ToJson(FromJson<PlayerModel>(plain)), annotated);

    JsonSettings a = GetJsonSettings(), b = GetJsonSettings();
    EXPECT_NE(&a, &b);
    // Changing one copy must reach neither the other copy nor what the next GetJsonSettings call
    // returns.
    a.TypeAnnotations = false;
    EXPECT_TRUE(b.TypeAnnotations);
    EXPECT_TRUE(GetJsonSettings().TypeAnnotations);
}

TEST_F(ModelsJsonTest, WriterValueForms) {
    struct Case {
        double value;
        const char* text;
    };
    // A whole number keeps ".0" so that it still reads as a double, and negative zero keeps its
    // sign. One third is written with 16 digits, enough to read back the same value. The last two
    // products overflow to infinity, which JSON has no number for, so they become quoted words.
    const Case doubles[] = {{1.0, "1.0"},
                            {0.1, "0.1"},
                            {-0.0, "-0.0"},
                            {123456.0, "123456.0"},
                            {1e21, "1e+21"},
                            {2.5e-8, "2.5e-08"},
                            {1.0 / 3, "0.3333333333333333"},
                            {1e300 * 1e10, "\"Infinity\""},
                            {-1e300 * 1e10, "\"-Infinity\""}};
    for (const Case& c : doubles) {
        std::string out;
        JsonWriter(out).Double(c.value);
        EXPECT_EQ(out, c.text);
    }
    const std::pair<std::string, std::string> strings[] = {
        {"plain", "\"plain\""},
        {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"h\xc3\xa9llo \xe2\x82\xac", "\"h\xc3\xa9llo \xe2\x82\xac\""},
    };
    for (const auto& [in, text] : strings) EXPECT_EQ(ToJsonString(in), text);
    // The writer places the commas, colons and assembly suffix itself. A list begun without an
    // element type is annotated as System.Object[], and a UTC time with no fraction ends in "Z"
    // right after the seconds.
    EXPECT_EQ(WriteWith([](JsonWriter& w) {
                  w.BeginObject("Vantor.Thing");
                  w.Key("A"), w.BeginArray(), w.Int(-5), w.Bool(true), w.Null(), w.EndArray();
                  w.Key("B"), w.DateTime(DateTime(2026, 1, 2, 3, 4, 5, 0, DateTimeKind::Utc));
                  w.Key("C"), w.BeginList(), w.EndList();
                  w.EndObject();
              }),
              "{\"$type\":\"Vantor.Thing, Vantor\",\"A\":[-5,true,null],"
              "\"B\":\"2026-01-02T03:04:05Z\",\"C\":{\"$type\":\"System.Object[], "
              "Vantor\",\"$values\":[]}}");
}

// The string holds the finished text after every call, not only when the writer goes.
TEST_F(ModelsJsonTest, WriterTextIsCompleteAfterEveryCall) {
    std::string out;
    JsonWriter w(out, GetJsonSettings());
    w.BeginObject("A.B");
    // The object is still open here, so the text must already show its start without a closing
    // brace.
    EXPECT_EQ(out, "{\"$type\":\"A.B, Vantor\"");
    std::string text, expected = "{\"$type\":\"A.B, Vantor\",\"k\":\"";
    // Indexes divisible by 7 give a newline and those divisible by 11 a quote. At 77 both apply
    // and the newline wins; the expected text tests in the same order, so the two stay in step.
    for (int i = 0; i < 700; ++i) {
        text += (i % 7 == 0) ? '\n' : (i % 11 == 0) ? '"' : char('a' + i % 26);
        expected += (i % 7 == 0)    ? "\\n"
                    : (i % 11 == 0) ? "\\\""
                                    : std::string(1, char('a' + i % 26));
    }
    w.Key("k"), w.String(text);
    EXPECT_EQ(out, expected + "\"");
    w.Key(std::string(300, 'x')), w.Int(1);
    w.EndObject();
    EXPECT_EQ(out, expected + "\",\"" + std::string(300, 'x') + "\":1}");
    // Neither "k" nor the long key is a member of the player, so the reader skips both and the
    // name falls back to its default.
    EXPECT_EQ(FromJson<PlayerModel>(out).PlayerName, PlayerModel().PlayerName);
}

TEST_F(ModelsJsonTest, ReadingKeepsDefaultsForAbsentMembers) {
    // No SessionToken in the answer: the default, not the token held before.
    PlayerModel p = FromJson<PlayerModel>(
        "{\"$type\":\"Somewhere.Else, Other\",\"PlayerName\":\"ann\",\"Credits\":25,"
        "\"Unknown\":{\"deep\":[1,2,{\"x\":null}]},\"CurrentEvent\":4}");
    // The foreign type name in the text does not stop the read, and the unknown nested member is
    // skipped. The number 4 is accepted for an enum and gives SolarSystem.
    EXPECT_EQ(p.PlayerName, "ann");
    EXPECT_EQ(p.Credits, 25);
    EXPECT_EQ(p.SessionToken, "");
    EXPECT_EQ(p.Password, kDigest + "==");
    EXPECT_EQ(p.CurrentEvent, Event::SolarSystem);
    EXPECT_TRUE(p.GameStartTime.has_value());
    // A fresh identity for each record read without one; the machine's name without a name; a
    // null start time stays none.
    PlayerModel q = FromJson<PlayerModel>("{\"GameStartTime\":null}");
    EXPECT_NE(q.PlayerId, engine::Guid::Empty());
    EXPECT_NE(q.PlayerId, p.PlayerId);
    EXPECT_EQ(q.PlayerName, PlayerModel::MachineName());
    EXPECT_FALSE(q.GameStartTime.has_value());
    EXPECT_EQ(q.Password, kDigest + "==");

    ZorbitPointModel z = FromJson<ZorbitPointModel>("{}");
    EXPECT_FALSE(z.GameId.has_value());
    EXPECT_EQ(z.TimeStamp, DateTime());
    // A number may arrive quoted, and a null for a plain string member reads as empty. A null for
    // a number is refused, as TextThatIsNotARecordFails shows.
    MiniGameModel m = FromJson<MiniGameModel>("{\"Lives\":\"3\",\"SessionToken\":null}");
    EXPECT_EQ(m.Lives, 3);
    EXPECT_EQ(m.SessionToken, "");
    EXPECT_EQ(FromJson<std::string>("\"tok\\u00e9n\""), "tok\xc3\xa9n");
}

TEST_F(ModelsJsonTest, ListsReadFromArraysOrValuesObjects) {
    PlayerModel plain =
        FromJson<PlayerModel>("{\"PreviousEvents\":[\"PlayerNameSelect\",\"PasswordSelect\"]}");
    PlayerModel wrapped = FromJson<PlayerModel>(
        "{\"PreviousEvents\":{\"$type\":\"x\",\"$values\":[\"PlayerNameSelect\",\"PasswordSelect\"]"
        "}}");
    const std::vector<Event> expected{Event::PlayerNameSelect, Event::PasswordSelect};
    EXPECT_EQ(plain.PreviousEvents, expected);
    EXPECT_EQ(wrapped.PreviousEvents, expected);
    // Numbers and names may be mixed within one array: 112 is the value of Zenit, and "ISS" is
    // looked up by name.
    EXPECT_EQ(FromJson<PlayerModel>("{\"UnlockedObjects\":[112,\"ISS\"]}").UnlockedObjects,
              (std::vector<SpaceObjectType>{SpaceObjectType::Zenit, SpaceObjectType::ISS}));
    EXPECT_TRUE(FromJson<PlayerModel>("{\"PreviousEvents\":null}").PreviousEvents.empty());
}

TEST_F(ModelsJsonTest, FullRecordRoundTrips) {
    UseZone("EST5EDT,M3.2.0,M11.1.0");
    // The name carries a non-ASCII letter, quotes and a newline, so it passes through both
    // escaping and unescaping.
    PlayerModel p("Zoë \"Z\"\n");
    p.Version = "1.2.3";
    // The fraction is a single tick, 0.0000001 s, the smallest step; losing the seventh digit
    // would change the value.
    p.LastActionTime = DateTime(2026, 5, 6, 7, 8, 9, 1, DateTimeKind::Utc);
    p.CurrentEvent = Event::NavigationWalkThrough;
    p.DialogLocation = -7;
    // The two ends of the 64-bit range. A double has 53 bits of precision, so a reader that went
    // through one would return a different number for INT64_MAX.
    p.Credits = INT64_MIN;
    p.RnD = INT64_MAX;
    p.Reputation = 3;
    p.Experience = 4;
    p.SessionToken = "tok";
    p.RegisteredTo = "z@example.org";
    p.PreviousEvents = {Event::None, Event::PasswordSelect};
    p.UnlockedObjects = {SpaceObjectType::ACMERocket, SpaceObjectType::Water};
    std::string json = ToJson(p);
    PlayerModel back = FromJson<PlayerModel>(json);
    EXPECT_EQ(back.PlayerId, p.PlayerId);
    EXPECT_EQ(back.LastActionTime, p.LastActionTime);
    EXPECT_EQ(back.GameStartTime->ToUniversalTime(), p.GameStartTime->ToUniversalTime());
    // Comparing the texts covers the members that are not compared one by one above.
    EXPECT_EQ(ToJson(back), json);
}

TEST_F(ModelsJsonTest, TextThatIsNotARecordFails) {
    // Near misses sit beside plain rubbish. 18446744073709551615 is 2^64-1, past the signed 64-bit
    // range; 10000000000 is past 32 bits; "launch" differs from the enum name in case alone; and
    // the byte ff is not UTF-8. The 100,000 open brackets must end in an error and not exhaust the
    // stack.
    const std::string cases[] = {
        "",
        "not json",
        "{",
        "[]",
        "null",
        "\"a string\"",
        "42",
        "{\"Credits\":\"abc\"}",
        "{\"Credits\":1.5}",
        "{\"Credits\":18446744073709551615}",
        "{\"Credits\":null}",
        "{\"DialogLocation\":10000000000}",
        "{\"CurrentEvent\":\"launch\"}",
        "{\"CurrentEvent\":true}",
        "{\"PlayerId\":\"xyz\"}",
        "{\"PlayerId\":null}",
        "{\"LastActionTime\":\"yesterday\"}",
        "{\"GameStartTime\":5}",
        "{\"PreviousEvents\":{\"$type\":\"x\"}}",
        "{\"PreviousEvents\":[\"Nope\"]}",
        "{\"PreviousEvents\":\"PasswordSelect\"}",
        "{\"PlayerName\":[]}",
        "{\"PlayerName\":\"a\xff\"}",
        "{\"a\":1} trailing",
        std::string(100000, '['),
    };
    for (const std::string& text : cases) {
        // Catching by hand lets the message be checked as well as the type. The failing text is
        // cut to 60 characters because one case is 100,000 long.
        try {
            FromJson<PlayerModel>(text);
            ADD_FAILURE() << "read: " << text.substr(0, 60);
        } catch (const JsonReadError& e) {
            EXPECT_STRNE(e.what(), "");
        }
    }
    EXPECT_THROW(FromJson<std::string>("{\"a\":1}"), JsonReadError);
    EXPECT_THROW(FromJson<SessionTokenModel>("[1]"), JsonReadError);
}

TEST_F(ModelsJsonTest, BinaryAndHugeInputDoNotCrash) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 gen(7);
    std::string binary(1 << 16, '\0');
    for (char& c : binary) c = char(gen());
    EXPECT_THROW(FromJson<PlayerModel>(binary), JsonReadError);

    // 10 MB: an ignored member of that size reads; the same bytes unterminated fail.
    std::string big = "{\"Filler\":\"" + std::string(10 << 20, 'x') + "\",\"Credits\":9}";
    EXPECT_EQ(FromJson<PlayerModel>(big).Credits, 9);
    // The tail after the filler, from its closing quote to the brace, is 14 characters. Cutting 20
    // removes that and six of the x's, leaving the string open at the end of the text.
    big.resize(big.size() - 20);
    EXPECT_THROW(FromJson<PlayerModel>(big), JsonReadError);
}

namespace {
// What a record read says, with what its reader makes up when a text leaves a member out (a
// fresh identity, the time now) set aside, so that two reads of one text compare equal.
std::string ReadOutcome(const std::function<PlayerModel()>& read, std::string_view text) {
    try {
        PlayerModel m = read();
        // An id whose written form does not occur in the text is treated as made up by the reader
        // and zeroed; otherwise two reads of one text would differ by their random ids.
        if (text.find(m.PlayerId.ToString()) == std::string_view::npos) m.PlayerId = engine::Guid();
        // A start time less than 60 seconds from now is taken as filled in by the reader and
        // replaced by a fixed value. The difference is in ticks, hence the factor.
        if (m.GameStartTime &&
            std::abs(*m.GameStartTime - DateTime::Now()) < 60 * DateTime::TicksPerSecond)
            m.GameStartTime = DateTime();
        return ToJson(m);
    } catch (const JsonReadError& e) {
        // The message becomes part of the outcome, so the two readers must agree on the wording of
        // a failure, not just on failing.
        return std::string("error: ") + e.what();
    }
}
// For records whose defaults are constant, so there is no random id or current time to set aside.
// T is deduced from the reader function passed in.
template <class T>
std::string ReadOutcome(T (*read)(std::string_view), std::string_view text) {
    try {
        return ToJson(read(text));
    } catch (const JsonReadError& e) {
        return std::string("error: ") + e.what();
    }
}
}  // namespace

// Texts in the written form are read by a quick pass, everything else by the full parser: the
// two give the same record or the same failure for the written texts and for every text one edit
// away from them (a byte dropped, doubled or replaced by one that matters to JSON).
TEST_F(ModelsJsonTest, QuickPassAndFullParserReadAlike) {
    UseZone("EST5EDT,M3.2.0,M11.1.0");
    PlayerModel p("Commander");
    p.Version = "2.4.1";
    p.LastActionTime = DateTime(2026, 12, 22, 21, 14, 3, 4'560'000, DateTimeKind::Utc);
    p.CurrentEvent = Event::SolarSystem;
    p.DialogLocation = -12;
    p.Credits = 1'250'000;
    p.SessionToken = "7c1d0f3e9a8b";
    p.RegisteredTo = "c@example.org";
    p.PreviousEvents = {Event::PlayerNameSelect, Event::Launch};
    p.UnlockedObjects = {SpaceObjectType::Falcon9, SpaceObjectType::ISS, SpaceObjectType::Zenit};
    // The same player with a null start time and an empty list, so that edits also strike those
    // forms.
    PlayerModel bare = p;
    bare.GameStartTime.reset();
    bare.PreviousEvents.clear();
    // The first three seeds are written by ToJson, annotated and plain. The two literals add
    // reordered members, values of another JSON type than the member's own, and spaces between
    // tokens.
    const std::vector<std::string> players = {
        ToJson(p),
        ToJson(bare),
        ToJson(p, engine::JsonSettings{}),
        R"({"UnlockedObjects":["112","ISS"],"PreviousEvents":[1,"Launch"],"Credits":"25",)"
        R"("PlayerName":7,"Version":true,"TempPassword":null,"DialogLocation":"-3"})",
        R"({ "PlayerName" : "a b" , "Credits" : -9 , "PreviousEvents" : { "$values" : [ ] } })",
    };
    // The replacement is chosen by position modulo these 19 bytes, so index 0 gets a quote and so
    // does index 19.
    const char edits[] = {'"', '\\', ',', ':', '[', ']', '{',  '}',    ' ',   '0',
                          '9', '-',  '.', 'e', 'n', 'x', '\n', '\x7f', '\xc3'};
    // A text of n bytes gives 1 + 3n checks: itself, then one drop, one doubling and one
    // replacement per position. For "ab" at index 0 these are "b", "aab" and "\"b".
    auto each_edit = [&](const std::string& text, auto&& check) {
        check(text);
        for (std::size_t i = 0; i < text.size(); ++i) {
            check(text.substr(0, i) + text.substr(i + 1));
            check(text.substr(0, i + 1) + text.substr(i));
            std::string replaced = text;
            replaced[i] = edits[i % sizeof edits];
            check(replaced);
        }
    };
    for (const std::string& seed : players)
        each_edit(seed, [](const std::string& text) {
            // A fatal assertion returns from the lambda it stands in, so a mismatch ends this one
            // check and the remaining edits still run.
            ASSERT_EQ(ReadOutcome([&] { return FromJson<PlayerModel>(text); }, text),
                      ReadOutcome([&] { return FromJsonThroughParser<PlayerModel>(text); }, text))
                << text;
        });

    MiniGameModel game;
    game.MiniGameId = engine::Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    game.MiniGameName = "Orbit";
    game.Score = 99;
    ZorbitPointModel point;
    point.GameId = "g";
    each_edit(ToJson(game), [](const std::string& text) {
        ASSERT_EQ(ReadOutcome(FromJson<MiniGameModel>, text),
                  ReadOutcome(FromJsonThroughParser<MiniGameModel>, text))
            << text;
    });
    each_edit(ToJson(point), [](const std::string& text) {
        ASSERT_EQ(ReadOutcome(FromJson<ZorbitPointModel>, text),
                  ReadOutcome(FromJsonThroughParser<ZorbitPointModel>, text))
            << text;
    });
}
