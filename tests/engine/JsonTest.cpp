// The engine's JSON pieces on an enumeration and a record of their own, with nothing of the game:
// the name tables, the writer and the reader helpers need only what engine/ gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/EnumNames.h"
#include "engine/json/JsonRead.h"
#include "engine/json/JsonTextWriter.h"
#include "engine/json/JsonWriter.h"

namespace {
// The values are left to count from 0, so each one doubles as its index into NameList below.
enum class Shade : std::int32_t { Dark, Light };

struct Swatch {
    std::string Name;
    Shade Tone = Shade::Dark;
    std::vector<Shade> Others;
};
}  // namespace

// The specialization has to stand outside the unnamed namespace and ahead of the first use of
// Shade's names. A name's position is its value: "Light" at index 1 belongs to Shade::Light, so
// reordering one list without the other would swap the names.
template <>
struct engine::EnumInfo<Shade> {
    static constexpr std::string_view TypeName = "Shade";
    static constexpr std::string_view NameList[] = {"Dark", "Light"};
    static constexpr std::size_t Count = std::size(NameList);
};

namespace {
using namespace engine::json;
using namespace engine::json_literals;

// Shows how a caller plugs in its own number reader. The lambda casts with no range check, so a
// number without a name, such as 7, is kept as a value and can be written out again; names are
// matched by ReadEnumWith.
Shade ReadShade(element v, std::string_view member) {
    return ReadEnumWith<Shade>(v, member, [](element n, std::string_view) {
        return std::optional<Shade>(static_cast<Shade>(std::int64_t(n)));
    });
}
std::string ReadText(element v, std::string_view member) {
    // Checked before the conversion, so a wrong kind of value is reported through Fail together
    // with the member's name.
    if (v.type() != element_type::STRING) Fail(member, "expected a string");
    return std::string(std::string_view(v));
}
// Hands each item to ReadShade, so a list may mix names and numbers, as ["Dark",7] does further
// down.
std::vector<Shade> ReadShades(element v, std::string_view member) {
    return ReadList<Shade>(v, member, ReadShade);
}

// Ties each member's name to the field it fills and to the function that reads it; ReadRecord
// works from this table.
const Field<Swatch> kSwatchFields[] = {
    VANTOR_JSON_FIELD(Swatch, Name, ReadText),
    VANTOR_JSON_FIELD(Swatch, Tone, ReadShade),
    VANTOR_JSON_FIELD(Swatch, Others, ReadShades),
};

// Writes the record by hand in the order of the table above. Each key must come directly before
// its value, and the comma expressions keep the two on one line. The settings alone decide between
// the plain and the annotated form; the calls are the same.
std::string Write(const Swatch& s, engine::JsonSettings settings) {
    std::string out;
    engine::JsonWriter w(out, settings);
    w.BeginObject("Test.Swatch");
    w.Key("Name"), w.String(s.Name);
    w.Key("Tone"), w.Enum(s.Tone);
    w.Key("Others"), w.BeginList("Test.Shade[]");
    for (Shade o : s.Others) w.Enum(o);
    w.EndList();
    w.EndObject();
    return out;
}
}  // namespace

TEST(EngineJson, NameTablesOfAnEnumerationOutsideTheGame) {
    EXPECT_EQ(engine::NameOf(Shade::Light), "Light");
    // A value without a name gives an empty NameOf, while ToString falls back to its digits.
    EXPECT_EQ(engine::NameOf(static_cast<Shade>(5)), "");
    EXPECT_EQ(engine::ToString(static_cast<Shade>(5)), "5");
    EXPECT_EQ(engine::TryParse<Shade>("Dark"), Shade::Dark);
    // Digits are accepted as well as names, but names are matched with their exact case, so "dark"
    // is refused.
    EXPECT_EQ(engine::TryParse<Shade>("1"), Shade::Light);
    EXPECT_EQ(engine::TryParse<Shade>("dark"), std::nullopt);
    EXPECT_THROW(engine::Parse<Shade>("Grey"), std::invalid_argument);
    EXPECT_EQ(engine::GetValues<Shade>(), (std::vector<Shade>{Shade::Dark, Shade::Light}));
}

TEST(EngineJson, RecordWrittenAndReadInBothForms) {
    // The quotes in the name force escaping, and the 7 has no name, so even the annotated form
    // must write it as a number.
    const Swatch s{"dusk \"blue\"", Shade::Light, {Shade::Dark, static_cast<Shade>(7)}};
    const std::string plain = Write(s, {});
    const std::string annotated = Write(s, engine::GetJsonSettings());
    // The plain form has bare numbers and a bare array. The annotated one adds "$type" and wraps
    // the list in an object whose items sit under "$values".
    EXPECT_EQ(plain, R"({"Name":"dusk \"blue\"","Tone":1,"Others":[0,7]})");
    EXPECT_EQ(annotated, R"({"$type":"Test.Swatch, Vantor","Name":"dusk \"blue\"","Tone":"Light",)"
                         R"("Others":{"$type":"Test.Shade[], Vantor","$values":["Dark",7]}})");
    // One field table reads both forms, so the reader has to step over "$type" and look inside
    // "$values" without being told which form it was given.
    for (const std::string& text : {plain, annotated}) {
        Swatch back = ReadRecord(text, kSwatchFields);
        EXPECT_EQ(back.Name, s.Name) << text;
        EXPECT_EQ(back.Tone, s.Tone) << text;
        EXPECT_EQ(back.Others, s.Others) << text;
    }
    try {
        ReadRecord(R"({"Tone":"Grey"})", kSwatchFields);
        FAIL() << "an unknown member name was read";
    } catch (const engine::JsonReadError& e) {
        // The message names both the member and the enumeration, so a bad entry can be found in a
        // long text.
        EXPECT_STREQ(e.what(), "member \"Tone\": not a member of Shade");
    }
    EXPECT_THROW(ReadRecord("{", kSwatchFields), engine::JsonReadError);
}

namespace {
// One of every call, with texts that need escapes, a text far past the first room made, and
// values at the ends of their ranges.
template <class W>
void WriteEveryForm(W& w) {
    // Holds all 32 control characters including NUL, which is why they are appended one by one
    // instead of taken from a literal that would end at the first zero.
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls += char(c);
    // Adds a quote, a backslash, a slash, a two-byte UTF-8 character and DEL, which lie on both
    // sides of the line between escaped and plain characters.
    controls += "\"\\/ \xc3\xa9\x7f";
    std::string long_(5000, 'y');
    // The one character that needs an escape sits deep inside a long plain run, so a writer that
    // copies runs in bulk must still stop for it.
    long_[4321] = '\n';
    w.BeginObject("Test.Everything");
    w.Key("plain"), w.String("text");
    w.Key("controls"), w.String(controls);
    // The same difficult text is used as a key here, since keys need escaping as much as values
    // do.
    w.Key(controls), w.String(long_);
    w.Key("empty"), w.String("");
    w.Key("null"), w.Null();
    w.Key("yes"), w.Bool(true);
    w.Key("no"), w.Bool(false);
    w.Key("ints"), w.BeginArray();
    for (std::int64_t v :
         {std::int64_t(0), std::int64_t(-1), std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max()})
        w.Int(v);
    w.EndArray();
    w.Key("doubles"), w.BeginArray();
    // Includes negative zero, a number close to the smallest normal double, one beyond 2^53, and
    // NaN and the infinities, for which JSON has no literal. The test asks only that both writers
    // treat them alike.
    for (double v :
         {0.0, -0.0, 1.0, 0.1, 1e300, -2.5e-308, 123456789012345680.0, std::nan(""),
          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        w.Double(v);
    w.EndArray();
    w.Key("guid"), w.Guid(engine::Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e"));
    w.Key("dates"), w.BeginList();
    w.DateTime(engine::DateTime());
    w.DateTime(engine::DateTime::MaxValue());
    w.DateTime(engine::DateTime(2026, 2, 3, 4, 5, 6, 70, engine::DateTimeKind::Utc));
    w.EndList();
    w.Key("shades"), w.BeginList("Test.Shade[]");
    w.Enum(Shade::Light), w.Enum(static_cast<Shade>(9));
    w.EndList();
    w.Key("raw"), w.Raw("{\"a\":[1]}");
    w.Key("nested"), w.BeginObject();
    w.EndObject();
    w.EndObject();
}
}  // namespace

// The whole-text writer gives the appending writer's bytes, in both forms, however little room it
// is given at first.
TEST(EngineJson, WholeTextWriterWritesTheSameBytes) {
    for (engine::JsonSettings settings : {engine::JsonSettings{}, engine::GetJsonSettings()}) {
        std::string appended;
        engine::JsonWriter a(appended, settings);
        WriteEveryForm(a);
        // Hints of 0 and 1 force the buffer to grow while writing; 100000 exceeds the whole
        // output, so no growth is needed. The bytes must not depend on which happens.
        for (std::size_t hint : {std::size_t(0), std::size_t(1), std::size_t(100000)}) {
            engine::JsonTextWriter w(settings, hint);
            WriteEveryForm(w);
            EXPECT_EQ(w.Finish(), appended) << hint;
        }
    }
    // Finish hands back whatever was written, here a lone key and value with no object around
    // them. The _key literal must give the same text as a key passed as a plain string.
    engine::JsonTextWriter w;
    w.Key("Name"_key), w.String("x");
    EXPECT_EQ(w.Finish(), R"("Name":"x")");
}
