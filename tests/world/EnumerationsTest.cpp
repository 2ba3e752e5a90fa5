/*
 * Checks the enumeration tables: names, counts and order, selected numbers, the parsers, the
 * grouping of space objects and the scene names. Many checks walk a type with GetValues and turn
 * its members into text with NameOf, so one loop can serve several enumerations. The groups are
 * tied to SpaceObjectType by name alone: a kind belongs to the group whose own enumeration has a
 * member of the same name. Adding, removing or moving a member therefore means changing the group
 * enumeration and the expected counts, edges and numbers together.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "world/Enumerations.h"

using namespace Enumerations;

namespace {
// The names are copied into strings, which gives lists from different enumerations one common type
// and lets them share a table.
template <class E>
std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (E v : GetValues<E>()) out.emplace_back(NameOf(v));
    return out;
}
}  // namespace

TEST(EnumerationsTest, MemberCountsAndEdgesOfEveryEnumeration) {
    struct Case {
        std::vector<std::string> names;
        std::size_t count;
        std::string first, last;
    };
    // The four group enumerations hold 20, 31, 27 and 35 members, together the 113 of
    // SpaceObjectType. A new kind changes two rows.
    const Case cases[] = {
        {Names<Event>(), 9, "None", "NavigationWalkThrough"},
        {Names<Campaign>(), 8, "NorthAmerica", "Antarctica"},
        {Names<InventoryType>(), 4, "Facility", "Thing"},
        {Names<Action>(), 4, "Build", "Voyage"},
        {Names<MissionType>(), 8, "Charity", "Transportation"},
        {Names<Requirement>(), 15, "Credit", "PiecesOfDebris"},
        {Names<Reward>(), 4, "Credit", "UnlockEvent"},
        {Names<Penalty>(), 2, "Credit", "Reputation"},
        {Names<MissionState>(), 4, "Red", "Green"},
        {Names<MissionStatus>(), 2, "Available", "Complete"},
        {Names<RnDType>(), 4, "BnN", "DnS"},
        {Names<RnDCategory>(), 26, "QuantitativeReasoning", "FunctionsAndInverses"},
        {Names<HelmetTypeEnum>(), 3, "Default", "MKIII001"},
        {Names<SpaceObjectType>(), 113, "ACMERocket", "Zenit"},
        {Names<FacilityType>(), 20, "BA330", "WaterTower"},
        {Names<RocketShipType>(), 31, "ACMERocket", "Zenit"},
        {Names<RobotType>(), 27, "AirLander", "SpaceShipTwo"},
        {Names<ThingType>(), 35, "ApolloModule", "WindTurbine"},
    };
    for (const Case& c : cases) {
        // The count is asserted first because front() and back() on an empty vector are undefined.
        ASSERT_EQ(c.names.size(), c.count) << c.first;
        EXPECT_EQ(c.names.front(), c.first);
        EXPECT_EQ(c.names.back(), c.last);
        // A set drops repeats, so its size matches the count only if no name occurs twice.
        EXPECT_EQ(std::set<std::string>(c.names.begin(), c.names.end()).size(), c.count);
    }
}

TEST(EnumerationsTest, ValuesThatTheWireDependsOn) {
    struct Case {
        const char* name;
        int value;
    };
    // The order is not plain alphabetical: GoldMine comes before Gold, SoyuzModule before Soyuz
    // and WaterTower before Water. Sorting the members would swap such pairs and change their
    // numbers.
    const Case kinds[] = {{"ACMERocket", 0},     {"BA330", 9},        {"CapeCanaveralAssembly", 19},
                          {"GoldMine", 45},      {"Gold", 46},        {"CommSat", 54},
                          {"LRO", 59},           {"SoyuzModule", 92}, {"Soyuz", 93},
                          {"ZorbitStadium", 94}, {"WaterTower", 108}, {"Water", 109},
                          {"Zenit", 112}};
    for (const Case& c : kinds) EXPECT_EQ(int(StringToSpaceObject(c.name)), c.value) << c.name;
    EXPECT_EQ(int(Event::PasswordSelect), 2);
    // The same name can have different numbers in different enumerations, as Launch does here with
    // 3 and 7.
    EXPECT_EQ(int(Event::Launch), 3);
    EXPECT_EQ(int(Requirement::Launch), 7);
    EXPECT_EQ(int(RnDCategory::FuncationsAndModels), 2);
}

// Every kind is in exactly one group, and each group keeps the kinds' relative order.
TEST(EnumerationsTest, GroupsPartitionTheKindsInOrder) {
    const std::vector<std::vector<std::string>> groups = {
        Names<FacilityType>(), Names<RocketShipType>(), Names<RobotType>(), Names<ThingType>()};
    const char* groupNames[] = {"Facility", "RocketShip", "Robot", "Thing"};
    // One cursor per group points at the member expected next. The first kind, ACMERocket, matches
    // the start of the rocket ships, so only that cursor moves to 1.
    std::vector<std::size_t> next(groups.size(), 0);
    for (SpaceObjectType kind : GetValues<SpaceObjectType>()) {
        std::string name(NameOf(kind));
        int owners = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // Only the member under the cursor is compared, so a kind that is in a group but out
            // of order finds no owner and fails the check below.
            if (next[g] < groups[g].size() && groups[g][next[g]] == name) {
                ++owners;
                ++next[g];
                EXPECT_EQ(DetermineInventoryType(name), groupNames[g]) << name;
            }
        }
        EXPECT_EQ(owners, 1) << name << " is not next in exactly one group";
    }
    // A cursor short of its end means that the group has a member that is no kind, or one in the
    // wrong place.
    for (std::size_t g = 0; g < groups.size(); ++g) EXPECT_EQ(next[g], groups[g].size());
}

TEST(EnumerationsTest, DetermineInventoryType) {
    // Names must match in full and in case. Whatever matches no other group is a Thing, even
    // "falcon9" and the empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"ISS", "Facility"},     {"Falcon9", "RocketShip"},  {"Astronaut", "Robot"},
        {"Gold", "Thing"},       {"falcon9", "Thing"},       {"", "Thing"},
        {"Zenit", "RocketShip"}, {"WaterTower", "Facility"}, {"Water", "Thing"}};
    for (auto [name, group] : cases) EXPECT_EQ(DetermineInventoryType(name), group) << name;
    EXPECT_EQ(InventoryTypeOf(SpaceObjectType::Dragon), InventoryType::Robot);
}

TEST(EnumerationsTest, ParsersAcceptNamesAndNumbersOnly) {
    EXPECT_EQ(StringToSpaceObject("Zenit"), SpaceObjectType::Zenit);
    EXPECT_EQ(UtilityMethods::StringToSpaceObjectType("Zenit"), SpaceObjectType::Zenit);
    EXPECT_EQ(UtilityMethods::StringToSpaceObjectType(std::string("ISS")), SpaceObjectType::ISS);
    EXPECT_EQ(StringToEvent("PasswordSelect"), Event::PasswordSelect);
    EXPECT_EQ(StringToEvent("2"), Event::PasswordSelect);
    // A number in text form is accepted as long as a member has it: 112 is the last one, and 113
    // is refused below.
    EXPECT_EQ(StringToSpaceObject("112"), SpaceObjectType::Zenit);
    EXPECT_EQ(Parse<Reward>("UnlockEvent"), Reward::UnlockEvent);

    using namespace std::string_view_literals;
    // The sv suffix keeps the zero inside "Zenit\0x". As a C string it would end after "Zenit" and
    // be accepted. The last entry is too large for 64 bits and must fail, not wrap round to a
    // valid number.
    const std::string_view bad[] = {
        "zenit"sv, "Zenit "sv, " Zenit"sv, ""sv,         "113"sv,
        "-1"sv,    "+1"sv,     "1.0"sv,    "Zenit\0x"sv, "99999999999999999999"sv};
    for (std::string_view text : bad) {
        EXPECT_THROW(StringToSpaceObject(text), std::invalid_argument) << text;
        EXPECT_THROW(UtilityMethods::StringToSpaceObjectType(text), std::invalid_argument);
    }
    EXPECT_THROW(StringToEvent("launch"), std::invalid_argument);
    EXPECT_THROW(StringToEvent(static_cast<const char*>(nullptr)), std::invalid_argument);
    EXPECT_THROW(StringToSpaceObject(static_cast<const char*>(nullptr)), std::invalid_argument);
    // Event has nine members numbered from 0, so 9 is the first number past the end. TryParse
    // reports it with an empty result where the other parsers throw.
    EXPECT_FALSE(TryParse<Event>("9").has_value());
    // Every member of the largest table found by its name through the hashed look-up.
    for (std::size_t i = 0; i < engine::Count<SpaceObjectType>(); ++i) {
        auto v = static_cast<SpaceObjectType>(i);
        EXPECT_EQ(TryParse<SpaceObjectType>(NameOf(v)), v) << NameOf(v);
    }
}

TEST(EnumerationsTest, NamesOfValuesWithoutAMember) {
    EXPECT_EQ(NameOf(static_cast<Event>(9)), "");
    EXPECT_EQ(NameOf(static_cast<Event>(-1)), "");
    // ToString falls back to the number where NameOf gives an empty text.
    EXPECT_EQ(ToString(static_cast<Event>(42)), "42");
    EXPECT_EQ(ToString(Event::Launch), "Launch");
}

TEST(EnumerationsTest, GetValuesAndCycle) {
    EXPECT_EQ(GetValues<InventoryType>(),
              (std::vector<InventoryType>{InventoryType::Facility, InventoryType::RocketShip,
                                          InventoryType::Robot, InventoryType::Thing}));
    // CycleEnum prints to standard output, so the output is captured. The names follow each other
    // with no separator.
    testing::internal::CaptureStdout();
    CycleEnum<InventoryType>();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FacilityRocketShipRobotThing");

    std::string all;
    for (SpaceObjectType t : GetValues<SpaceObjectType>()) all += NameOf(t);
    testing::internal::CaptureStdout();
    Cycle();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), all);
}

TEST(EnumerationsTest, SceneNames) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {Scenes::LOGINSCREEN, "LoginScreen"},
        {Scenes::PASSWORDSELECT, "PasswordSelect"},
        {Scenes::ADD_SUBTRACT, "AdditionSubtraction"},
        {Scenes::ARENA, "Arena"},
        {Scenes::ROCKET_LANDING, "RocketLanding"},
        {Scenes::ROCKETLANDING, "RocketLanding"},
        {Scenes::RNDTIMEDTEST, "RnDTimedTest"},
        {Scenes::LC40, "LC-40"},
        {Scenes::LC39A, "LC-39A"},
        {Scenes::SPACEDEBRIS, "SpaceDebris"}};
    for (auto [constant, value] : cases) EXPECT_EQ(constant, value);
    // The conversion has to be implicit. A std::string_view constant would not compile here.
    std::string s = Scenes::LOGINSCREEN;  // usable where a string is wanted
    EXPECT_EQ(s, "LoginScreen");
}
