// Space objects: made from every template, their JSON form both ways, descriptions and captions,
// marker names, and templates that are missing or broken.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "Harness.h"
#include "engine/core/Paths.h"
#include "engine/json/JsonReadError.h"
#include "engine/json/JsonSettings.h"
#include "engine/widgets/Localization.h"
#include "world/SpaceObject.h"

using engine::JsonReadError;
using engine::JsonSettings;
using Enumerations::Action;
using Enumerations::InventoryType;
using Enumerations::SpaceObjectType;
using testing_support::TempDir;

namespace {

// The two settings differ in how the JSON names things: with kPlain an enumeration is written as
// its number and no type notes appear, while kAnnotated writes enumeration names and adds "$type"
// and "$values" members. JsonFormAndReaders pins both forms.
const JsonSettings kPlain{};
const JsonSettings kAnnotated{true, true};

// The match covers the whole text: 32 lower-case hexadecimal digits and 4 hyphens, 36 characters
// in all, so capitals or surrounding braces fail. The pattern is static and therefore compiled
// once, not for each object checked.
bool IsObjectId(const std::string& id) {
    static const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(id, form);
}

// Reads the template straight from the text resource, bypassing the SpaceObject constructor, so
// that tests have an independent record to hold a constructed object against. The enumeration's
// name doubles as the resource name, which ties renaming a kind to renaming its JSON file.
SpaceObject TemplateOf(SpaceObjectType type) {
    auto resource =
        UtilityMethods::TextResource::Load("JSON/" + std::string(Enumerations::NameOf(type)));
    EXPECT_TRUE(resource.has_value());
    return UtilityMethods::ReadFromJSON<SpaceObject>(*resource);
}

TEST(SpaceObject, EveryKindHasATemplateThatRoundTrips) {
    std::set<std::string> ids;
    for (SpaceObjectType type : Enumerations::GetValues<SpaceObjectType>()) {
        const std::string kind(Enumerations::NameOf(type));
        // Adds the kind to each failure message inside the loop; without it a failed range check
        // would not tell which template is at fault.
        SCOPED_TRACE(kind);
        SpaceObject o(type);
        EXPECT_EQ(o.SpaceObjectType, type);
        EXPECT_EQ(o.Name, kind);
        EXPECT_EQ(Enumerations::ToString(o.InventoryType),
                  Enumerations::DetermineInventoryType(kind));
        EXPECT_TRUE(IsObjectId(o.ObjectId)) << o.ObjectId;
        // The set drops duplicates, so the size check after the loop fails as soon as two objects
        // share an id.
        ids.insert(o.ObjectId);
        // Values a player can use: sizes, a mass, a cost, an icon, a home and something to do.
        EXPECT_GT(o.Cost, 0);
        EXPECT_GT(o.Length, 0);
        EXPECT_GT(o.Width, 0);
        EXPECT_GT(o.Height, 0);
        EXPECT_GT(o.Mass, 0);
        EXPECT_GE(o.IconXLength, 1);
        EXPECT_LE(o.IconXLength, 4);
        EXPECT_GE(o.IconYLength, 1);
        EXPECT_LE(o.IconYLength, 4);
        EXPECT_EQ(o.Logo, "Logos/" + kind);
        EXPECT_FALSE(o.CenterOfGravity.empty());
        // ASSERT rather than EXPECT, because the lines below index three elements and must not run
        // on a shorter vector.
        ASSERT_EQ(o.Coordinates.size(), 3u);
        EXPECT_GE(o.Coordinates[0], -90);
        EXPECT_LE(o.Coordinates[0], 90);
        EXPECT_GE(o.Coordinates[1], -180);
        EXPECT_LE(o.Coordinates[1], 180);
        // The two sides must agree in both directions: a third coordinate of 1.064 demands
        // InOrbit, and exactly 1 demands that it is off. Changing one of them in a template means
        // changing the other.
        EXPECT_EQ(o.Coordinates[2] > 1, o.InOrbit);  // on the surface at 1 body radius
        // Both quick actions have to be keys of the object's own action table; count gives 0 for a
        // missing key, which reads as false.
        EXPECT_TRUE(o.Actions.count(o.QuickAction1));
        EXPECT_TRUE(o.Actions.count(o.QuickAction2));
        EXPECT_NE(o.QuickAction1, o.QuickAction2);

        // Both JSON forms read back to the same record.
        for (const auto& settings : {kPlain, kAnnotated}) {
            auto json = ToJson(o, settings);
            EXPECT_EQ(UtilityMethods::ReadFromJSON<SpaceObject>(json), o) << json;
            EXPECT_EQ(UtilityMethods::JsonToSpaceObject(json), o);
            // Compares text as well as records: writing what was just read must give the identical
            // string, which also shows up differences that record equality might pass over, such
            // as member order.
            EXPECT_EQ(ToJson(UtilityMethods::ReadFromJSON<SpaceObject>(json), settings), json);
        }
    }
    EXPECT_EQ(ids.size(), Enumerations::Count<SpaceObjectType>());
    // The folder holds exactly one template per kind.
    std::size_t files = 0;
    // The loop above already needs a template for each kind, so equal counts rule out leftover
    // files. Other extensions are ignored and subfolders are not entered.
    for (auto& e :
         std::filesystem::directory_iterator(engine::Paths::ContentDir() / "resources" / "JSON"))
        if (e.path().extension() == ".json") ++files;
    EXPECT_EQ(files, Enumerations::Count<SpaceObjectType>());
}

TEST(SpaceObject, CreatedFromTheTemplate) {
    const SpaceObject templ = TemplateOf(SpaceObjectType::Falcon9);
    SpaceObject a(SpaceObjectType::Falcon9), b(SpaceObjectType::Falcon9);
    EXPECT_EQ(a.Name, "Falcon9");
    EXPECT_EQ(a.ObjectId.size(), 36u);
    EXPECT_NE(a.ObjectId, b.ObjectId);
    // A new object counts as just built: its last action is Build and nobody is assigned.
    EXPECT_EQ(a.LastAction, Action::Build);
    EXPECT_TRUE(a.AssignedTo.empty());
    EXPECT_TRUE(a.Assignees.empty());
    EXPECT_EQ(a.Actions, templ.Actions);
    EXPECT_NE(&a.Actions, &templ.Actions);
    // The change comes after the comparison with the template and is followed by a fresh object.
    // Were the table shared between objects, the 99 would turn up there.
    a.Actions[Action::Task] = 99;  // a distinct dictionary: the next object is unaffected
    EXPECT_EQ(SpaceObject(SpaceObjectType::Falcon9).Actions, templ.Actions);
    EXPECT_EQ(a.InventoryType, InventoryType::RocketShip);
    EXPECT_EQ(a.Mass, templ.Mass);
    EXPECT_EQ(a.Coordinates, templ.Coordinates);
    EXPECT_EQ(a.InventoryTime.Kind(), engine::DateTimeKind::Local);
    // Written as "not earlier", so two equal time stamps pass.
    EXPECT_FALSE(a.LastActionTime < a.InventoryTime);
    auto age = engine::DateTime::Now() - a.InventoryTime;
    // Subtracting two times gives ticks. Zero is allowed because the clock may not have moved
    // since construction, and the upper bound of ten minutes leaves room for a slow machine.
    EXPECT_GE(age, 0);
    EXPECT_LT(age, 600 * engine::DateTime::TicksPerSecond);
}

TEST(SpaceObject, JsonFormAndReaders) {
    SpaceObject o;
    o.SpaceObjectType = SpaceObjectType::ISS;
    // The quotation marks in the name make the writer escape them and the readers undo it, which
    // the two comparisons with o further down verify.
    o.Name = "Station \"Alpha\"";
    o.InventoryType = InventoryType::Facility;
    o.Coordinates = {28.57f, -80.65f, 1.064f};
    o.Assignees = {"Dragon", "Soyuz"};
    // Voyage goes in before Build, yet the text expected below lists Build first: the output does
    // not follow the order of insertion. The whole number 10 is written as 10.0.
    o.Actions.Add(Action::Voyage, 2.5);
    o.Actions.Add(Action::Build, 10);
    o.QuickAction2 = Action::Task;
    auto plain = ToJson(o, kPlain);
    // The comma belongs to the search text; without it a longer number such as 530 would match
    // too.
    EXPECT_NE(plain.find("\"SpaceObjectType\":53,"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\"Coordinates\":[28.57,-80.65,1.064]"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\"Actions\":{\"Build\":10.0,\"Voyage\":2.5}"), std::string::npos)
        << plain;
    // A time that was never set is written as the first instant of the calendar, with no zone
    // suffix.
    EXPECT_NE(plain.find("\"InventoryTime\":\"0001-01-01T00:00:00\""), std::string::npos);
    auto annotated = ToJson(o, kAnnotated);
    // Searching backwards from position 0 can match at the very start and nowhere else, so a
    // result of 0 means the text begins with this prefix. It also fixes "$type" as the first
    // member, ahead of the data.
    EXPECT_EQ(
        annotated.rfind("{\"$type\":\"Vantor.SpaceObject, Vantor\",\"SpaceObjectType\":\"ISS\"", 0),
        0u)
        << annotated;
    // In the annotated form a list becomes an object holding "$type" and the items under
    // "$values"; the readers have to unwrap it again.
    EXPECT_NE(annotated.find("\"Assignees\":{\"$type\":"), std::string::npos);
    EXPECT_NE(annotated.find("\"$values\":[\"Dragon\",\"Soyuz\"]"), std::string::npos);
    EXPECT_EQ(UtilityMethods::ReadFromJSON<SpaceObject>(annotated), o);
    EXPECT_EQ(UtilityMethods::ReadFromJSON<SpaceObject>(plain), o);

    // Names or numbers for enumerations; absent members stay empty; unknown members are skipped.
    auto r = UtilityMethods::JsonToSpaceObject(
        R"({"SpaceObjectType":"Zenit","InventoryType":1,"QuickAction1":3,"Unknown":{"x":[1,2]},"Cost":12,)"
        R"("Coordinates":{"$type":"System.Single[], Vantor","$values":[1,2,3]},"Actions":{"$type":"d","Idle":1}})");
    EXPECT_EQ(r.SpaceObjectType, SpaceObjectType::Zenit);
    EXPECT_EQ(r.InventoryType, InventoryType::RocketShip);
    EXPECT_EQ(r.QuickAction1, Action::Voyage);
    // Cost follows the unknown member in the text, so reading 12 here shows that the nested object
    // and its array were passed over as a whole.
    EXPECT_EQ(r.Cost, 12);
    EXPECT_EQ(r.Coordinates, (std::vector<float>{1, 2, 3}));
    // The "$type" inside Actions is a note on the table and not an action, which leaves Idle as
    // the single entry.
    EXPECT_EQ(r.Actions.size(), 1u);
    EXPECT_TRUE(r.Name.empty());
    // The text has no LastAction, so the member keeps the value of a default-made object.
    EXPECT_EQ(r.LastAction, Action::Build);
    EXPECT_TRUE(r.Assignees.empty());

    // The rows cover broken or cut-off text, a top level that is not an object, values of the
    // wrong kind, a fraction for a whole number, and enumeration values that do not exist. Names
    // are case-sensitive: "zenit" fails although "Zenit" was accepted above.
    for (const char* bad :
         {"", "not json", "[1,2]", "null", R"({"Cost":"cheap"})", R"({"SpaceObjectType":"zenit"})",
          R"({"SpaceObjectType":113})", R"({"Actions":{"Launch":1}})", R"({"Coordinates":5})",
          R"({"IconXLength":1.5})", R"({"InOrbit":"yes"})", R"({"InventoryTime":"yesterday"})",
          R"({"Name":"a")"})
        EXPECT_THROW(UtilityMethods::JsonToSpaceObject(bad), JsonReadError) << bad;
}

TEST(SpaceObject, MarkerNamesAndDescriptions) {
    SpaceObject o;
    o.Name = "Falcon9";
    o.InventoryType = InventoryType::RocketShip;
    o.CenterOfGravity = "Earth";
    o.Coordinates = {28.5f, -80.65f, 1};
    // The name is built from the body, latitude and longitude, separated by spaces. The third
    // coordinate takes no part, so two objects at different heights over one spot get the same
    // name.
    EXPECT_EQ(UtilityMethods::SpaceObjectMarkerName(o), "SOMarker Earth 28.5 -80.65");
    EXPECT_EQ(o.GetTypeLocalized(), "RocketShip");

    engine::Localization::Reset();
    EXPECT_EQ(o.GetInfo(), "Falcon9 (RocketShip) at latitude 28.5\u00B0, longitude -80.65\u00B0");
    o.InOrbit = true;
    EXPECT_EQ(o.GetInfo(), "Falcon9 (RocketShip) in orbit around Earth");
    o.InOrbit = false;
    // Doubled braces stand for literal ones, so "{{{0}}}" is an opening brace, argument 0 and a
    // closing brace. Argument 2 is the latitude and 3 the longitude, here swapped on purpose to
    // show that the arguments go by number.
    engine::Localization::SetText("English", SpaceObject::CountryInfoFormatKey, "{{{0}}} {3}/{2}");
    EXPECT_EQ(o.GetInfo(), "{Falcon9} -80.65/28.5");
    engine::Localization::SetLanguage("Deutsch");
    EXPECT_EQ(o.GetTypeLocalized(), "RocketShip");  // the same in every language
    engine::Localization::SetLanguage("English");

    // Fewer than two coordinates: an index error, never a read past the end.
    for (auto coords : {std::vector<float>{}, std::vector<float>{12}}) {
        o.Coordinates = coords;
        EXPECT_THROW(UtilityMethods::SpaceObjectMarkerName(o), std::out_of_range);
        EXPECT_THROW(o.GetInfo(), std::out_of_range);
    }
    o.InOrbit = true;  // the orbit text needs no coordinates
    // Coordinates still holds the single value 12 from the loop's last pass, so this would throw
    // if the orbit branch read a position.
    EXPECT_NO_THROW(o.GetInfo());
    // Localization is shared by the whole process; the reset drops the replaced English format so
    // that later tests get the standard text.
    engine::Localization::Reset();
}

TEST(SpaceObject, QuickActionCaptionsFollowTheGroup) {
    engine::Localization::Reset();
    SpaceObject thing;
    thing.InventoryType = InventoryType::Thing;
    thing.QuickAction1 = Action::Build;
    thing.QuickAction2 = Action::Idle;
    // The action is Build but the caption is "Deploy": the text is looked up by inventory group
    // and button slot, not by the action.
    EXPECT_EQ(thing.QuickAction1Localized(), "Deploy");
    SpaceObject rocket(SpaceObjectType::Falcon9);
    EXPECT_EQ(rocket.QuickAction1Localized(), "Launch");
    EXPECT_EQ(rocket.QuickAction2Localized(), "Assemble");

    // A language without the texts shows the key itself.
    engine::Localization::SetLanguage("Klingon");
    // The key is made of the fixed path, the group name and the slot, here Thing and QuickAction1.
    EXPECT_EQ(thing.QuickAction1Localized(), "Configuration/SpaceObjects/ThingQuickAction1");
    // A look-up that gives nothing falls back to the action's name.
    engine::Localization::SetText("Klingon", "Configuration/SpaceObjects/ThingQuickAction2", "");
    EXPECT_EQ(thing.QuickAction2Localized(), "Idle");
    engine::Localization::SetLanguage("English");
    engine::Localization::Reset();
}

// Points the content folder at a temporary directory that starts without templates, so each test
// writes just the files it wants to be found.
class BrokenTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ResetStaticState();
        // An output file stream does not create folders, so the path must exist before Write is
        // called.
        std::filesystem::create_directories(_dir.Path() / "resources" / "JSON");
        engine::Paths::SetContentDir(_dir.Path());
    }
    // The content folder is process-wide. Without this step later tests would look for their
    // templates in the temporary directory.
    void TearDown() override { engine::Paths::SetContentDir(VANTOR_DEFAULT_CONTENT_DIR); }
    // Opening the stream empties an existing file, so a second call for the same kind replaces its
    // text. The stream is a temporary and closes at the end of the statement, which puts the text
    // on disk before the next object is made.
    void Write(const std::string& kind, const std::string& text) {
        std::ofstream(_dir.Path() / "resources" / "JSON" / (kind + ".json")) << text;
    }
    TempDir _dir;
};

TEST_F(BrokenTemplates, NoObjectFromAMissingOrBrokenTemplate) {
    EXPECT_THROW((void)SpaceObject(SpaceObjectType::Falcon9), SpaceObjectTemplateError);
    Write("Falcon9", "{\"SpaceObjectType\": \"Falcon9\", ");
    EXPECT_THROW((void)SpaceObject(SpaceObjectType::Falcon9), SpaceObjectTemplateError);
    Write("Falcon9", "{\"SpaceObjectType\": \"Falcon9\", \"Mass\": \"heavy\"}");
    EXPECT_THROW((void)SpaceObject(SpaceObjectType::Falcon9), SpaceObjectTemplateError);
    EXPECT_THROW((void)SpaceObject(static_cast<SpaceObjectType>(500)), SpaceObjectTemplateError);
    // The template's kind wins over the one asked for.
    Write("Vega", "{\"SpaceObjectType\": \"Zenit\", \"Coordinates\": [1, 2, 1]}");
    SpaceObject o(SpaceObjectType::Vega);
    EXPECT_EQ(o.SpaceObjectType, SpaceObjectType::Zenit);
    EXPECT_EQ(o.Name, "Zenit");
}

// The action table of every template survives a trip through XML, as a record's member.
TEST(SpaceObject, ActionTablesRoundTripThroughXml) {
    for (SpaceObjectType type : Enumerations::GetValues<SpaceObjectType>()) {
        auto actions = TemplateOf(type).Actions;
        engine::XmlWriter w;
        w.StartElement("SpaceObject");
        w.StartElement("Actions");
        // WriteXml adds the entries alone; the surrounding Actions element comes from the caller.
        actions.WriteXml(w);
        w.EndElement();
        w.EndElement();
        engine::XmlReader r(w.ToString());
        r.ReadStartElement("SpaceObject");
        SerializableDictionary<Action, double> back;
        // Reading is not the mirror image of writing: the test does not open Actions itself.
        // ReadXml has to consume that element, end tag included, so that the next call finds the
        // end of SpaceObject.
        back.ReadXml(r);
        r.ReadEndElement();
        EXPECT_EQ(back, actions) << Enumerations::NameOf(type);
    }
}

}  // namespace
