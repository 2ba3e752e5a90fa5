// The engine's JSON pieces on an enumeration and a record of their own, with nothing of the game:
// the name tables, the writer and the reader helpers need only what engine/ gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EnumNames.h"
#include "engine/json/JsonRead.h"
#include "engine/json/JsonWriter.h"

namespace {
enum class Shade : std::int32_t { Dark, Light };

struct Swatch {
    std::string Name;
    Shade Tone = Shade::Dark;
    std::vector<Shade> Others;
};
}  // namespace

template <>
struct engine::EnumInfo<Shade> {
    static constexpr std::string_view TypeName = "Shade";
    static constexpr std::string_view NameList[] = {"Dark", "Light"};
    static constexpr std::size_t Count = std::size(NameList);
};

namespace {
using namespace engine::json;

Shade ReadShade(element v, std::string_view member) {
    return ReadEnumWith<Shade>(v, member, [](element n, std::string_view) {
        return std::optional<Shade>(static_cast<Shade>(std::int64_t(n)));
    });
}
std::string ReadText(element v, std::string_view member) {
    if (v.type() != element_type::STRING) Fail(member, "expected a string");
    return std::string(std::string_view(v));
}
std::vector<Shade> ReadShades(element v, std::string_view member) {
    return ReadList<Shade>(v, member, ReadShade);
}

const Field<Swatch> kSwatchFields[] = {
    VANTOR_JSON_FIELD(Swatch, Name, ReadText),
    VANTOR_JSON_FIELD(Swatch, Tone, ReadShade),
    VANTOR_JSON_FIELD(Swatch, Others, ReadShades),
};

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
    EXPECT_EQ(engine::NameOf(static_cast<Shade>(5)), "");
    EXPECT_EQ(engine::ToString(static_cast<Shade>(5)), "5");
    EXPECT_EQ(engine::TryParse<Shade>("Dark"), Shade::Dark);
    EXPECT_EQ(engine::TryParse<Shade>("1"), Shade::Light);
    EXPECT_EQ(engine::TryParse<Shade>("dark"), std::nullopt);
    EXPECT_THROW(engine::Parse<Shade>("Grey"), std::invalid_argument);
    EXPECT_EQ(engine::GetValues<Shade>(), (std::vector<Shade>{Shade::Dark, Shade::Light}));
}

TEST(EngineJson, RecordWrittenAndReadInBothForms) {
    const Swatch s{"dusk \"blue\"", Shade::Light, {Shade::Dark, static_cast<Shade>(7)}};
    const std::string plain = Write(s, {});
    const std::string annotated = Write(s, engine::GetJsonSettings());
    EXPECT_EQ(plain, R"({"Name":"dusk \"blue\"","Tone":1,"Others":[0,7]})");
    EXPECT_EQ(annotated, R"({"$type":"Test.Swatch, Vantor","Name":"dusk \"blue\"","Tone":"Light",)"
                         R"("Others":{"$type":"Test.Shade[], Vantor","$values":["Dark",7]}})");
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
        EXPECT_STREQ(e.what(), "member \"Tone\": not a member of Shade");
    }
    EXPECT_THROW(ReadRecord("{", kSwatchFields), engine::JsonReadError);
}
