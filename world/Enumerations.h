/*
 * Turns each member list into an enumeration and a table of names, so a value and its name share
 * one position. Text goes through the StringTo functions to engine::Parse, and NameOf leads back
 * from a value to its name. The groups of kinds are tied together by name only:
 * DetermineInventoryType searches the group tables, and InventoryTypeOf turns the word it returns
 * into a value. A new kind therefore needs an entry in SpaceObjectType and one in its group list.
 * Scene names are separate text constants.
 */
#pragma once
// The game's shared vocabulary: every enumeration, the scene names and the parsers from text.
// Member names are wire data (JSON, files), so each enumeration is generated from one member list
// and its engine name table (engine/core/EnumNames.h) comes from the same list. Header-only: the
// records library uses it without linking the system library.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EnumNames.h"

// clang-format off
#define VANTOR_ENUM_EVENT(X)                                                                \
    X(None) X(PlayerNameSelect) X(PasswordSelect) X(Launch) X(SolarSystem) X(RocketLanding) \
    X(RocketLandingTilt) X(Introduction) X(NavigationWalkThrough)

// Values are positions counted from 0, here NorthAmerica 0 to Antarctica 7. Inserting or moving a
// member renumbers those after it, so a new one belongs at the end.
#define VANTOR_ENUM_CAMPAIGN(X)                                                             \
    X(NorthAmerica) X(EuropeRussia) X(Asia) X(EasternPacific) X(SouthAmerica) X(MiddleEast) \
    X(Africa) X(Antarctica)

// DetermineInventoryType returns these four words as literals and InventoryTypeOf parses them
// back, so a rename has to be made in both places.
#define VANTOR_ENUM_INVENTORYTYPE(X) X(Facility) X(RocketShip) X(Robot) X(Thing)

#define VANTOR_ENUM_ACTION(X) X(Build) X(Idle) X(Task) X(Voyage)

#define VANTOR_ENUM_MISSIONTYPE(X)                                                 \
    X(Charity) X(Debris) X(Energy) X(Military) X(Product) X(Research) X(Satellite) \
    X(Transportation)

// Members may share a name with another enumeration because the types are scoped, but the numbers
// need not agree: Launch is 7 here and 3 in Event.
#define VANTOR_ENUM_REQUIREMENT(X)                                                          \
    X(Credit) X(RnD) X(Time) X(Cargo) X(ItemExists) X(GameProgression) X(WeightSizeToOrbit) \
    X(Launch) X(Bandwidth) X(KiloWattHours) X(DateToComplete) X(Experience) X(TechLevel)    \
    X(License) X(PiecesOfDebris)

// Credit and Reputation have the same positions in the penalty list, yet the two types do not
// convert to each other.
#define VANTOR_ENUM_REWARD(X) X(Credit) X(Reputation) X(Unlock) X(UnlockEvent)

#define VANTOR_ENUM_PENALTY(X) X(Credit) X(Reputation)

// Red comes first, so a value-initialised MissionState{} is Red.
#define VANTOR_ENUM_MISSIONSTATE(X) X(Red) X(Orange) X(Yellow) X(Green)

#define VANTOR_ENUM_MISSIONSTATUS(X) X(Available) X(Complete)

#define VANTOR_ENUM_RNDTYPE(X) X(BnN) X(EnP) X(CnC) X(DnS)

// The spelling is data as well as the order: a name such as FuncationsAndModels goes into the
// table exactly as it stands, and changing it changes the text that is written and recognised.
#define VANTOR_ENUM_RNDCATEGORY(X)                                                              \
    X(QuantitativeReasoning) X(AlgebraicModels) X(FuncationsAndModels) X(PatternsAndSequences)  \
    X(LinearFunctions) X(FormsOfLinearFunctions) X(LinearEquationsAndInequalities)              \
    X(MultiVariableCategoricalData) X(OneVariableDataDistribution)                              \
    X(LinearModelingAndRegression) X(SolvingSystemsOfLinearEquations)                           \
    X(ModelingWithLinearSystems) X(PiecewiseDefinedFunctions) X(RationalExponents) X(Radicals)  \
    X(GeometricSequences) X(ExponentialFunctions) X(ExponentialEquationsAndModels)              \
    X(AddingAndSubtractingPolynomials) X(MultiplyingPolynomials) X(GraphingQuadracticFunctions) \
    X(ConnectingIntercepts) X(FactorsToSolveEquations) X(SquareRootsToSolveEquations)           \
    X(QuadracticModels) X(FunctionsAndInverses)

#define VANTOR_ENUM_HELMETTYPEENUM(X) X(Default) X(Corvane) X(MKIII001)

// The order is data: stored and sent values are these positions.
#define VANTOR_ENUM_SPACEOBJECTTYPE(X)                                                          \
    X(ACMERocket) X(AirLander) X(Airplane) X(ApolloModule) X(Aquarius) X(Ariane5) X(Astronaut)  \
    X(Astronaut2) X(ATV) X(BA330) X(BargeLarge) X(BargeMedium) X(BargeSmall) X(BEAM)            \
    X(Boeing727) X(Boeing747) X(Boeing777) X(Bulldozer) X(Buran) X(CapeCanaveralAssembly)       \
    X(Carbon) X(Cassini) X(ChangZheng) X(CollectorBot) X(ComTower) X(Crane) X(Cyclone4)         \
    X(Delta4) X(DiamondMine) X(Dish) X(Dnepr) X(DomeLarge) X(DomeMedium) X(DomeSmall) X(Dove)   \
    X(Dragon) X(DreamChaser) X(DumpTruck) X(ESAModule) X(Excavator) X(ExplorerBot) X(Falcon9)   \
    X(FalconHeavy) X(FalconLandingPad) X(ForkLift) X(GoldMine) X(Gold) X(GuianaSpaceCenter)     \
    X(HabitatDemonstrationUnit) X(Helicopter) X(HII) X(HTV) X(IBEX) X(ISS) X(CommSat) X(Juno)   \
    X(Jupitor) X(KSLV) X(LandingPad) X(LRO) X(LunarLander) X(LunarRoverVehicle)                 \
    X(MarsCuriosityRover) X(MarsOdyssey) X(MIR) X(ModularBuilding) X(N1) X(NewGlenn)            \
    X(NewGlenn2) X(NewGlenn3) X(NewShepard) X(Nitrogen) X(Orion) X(Oxygen) X(Parachute)         \
    X(ParagonModule) X(Pioneer) X(PSLV) X(ResourceProspector) X(RoadRoller) X(Safir) X(SaturnV) \
    X(SeaLaunchPlatform) X(Shavit) X(Shenzhou) X(SilverMine) X(Silver) X(SingleWhiteKnightTwo)  \
    X(Skylab) X(SmallLander) X(SolarPanel) X(SoyuzLaunchPlatform) X(SoyuzModule) X(Soyuz)       \
    X(ZorbitStadium) X(SpaceExplorationVehicle) X(SpaceLaunchSystem) X(SpaceportAmerica)        \
    X(SpaceShipTwo) X(SpaceShuttle) X(Stratolaunch) X(Taurus) X(Tiangong1) X(Tiangong2)         \
    X(TurbineFactory) X(Vega) X(WallopsPlatform) X(Warehouse) X(WaterTower) X(Water)            \
    X(WhiteKnightTwo) X(WindTurbine) X(Zenit)

// The names here and in the three lists below are all in SpaceObjectType, and none is in two of
// the four: 20 + 31 + 27 + 35 = 113, the size of that list. Positions do not carry over: BA330 is
// 0 here and 9 there, so convert by name and not by a cast.
#define VANTOR_ENUM_FACILITYTYPE(X)                                                          \
    X(BA330) X(CapeCanaveralAssembly) X(DiamondMine) X(GoldMine) X(GuianaSpaceCenter) X(ISS) \
    X(MIR) X(ModularBuilding) X(SeaLaunchPlatform) X(SilverMine) X(Skylab)                   \
    X(SoyuzLaunchPlatform) X(ZorbitStadium) X(SpaceportAmerica) X(Tiangong1) X(Tiangong2)    \
    X(TurbineFactory) X(WallopsPlatform) X(Warehouse) X(WaterTower)

// Being listed here is what makes a kind a rocket ship: SpaceShuttle is one, while SpaceShipTwo
// stands in the robot list.
#define VANTOR_ENUM_ROCKETSHIPTYPE(X)                                                     \
    X(ACMERocket) X(Ariane5) X(Buran) X(ChangZheng) X(Cyclone4) X(Delta4) X(Dnepr)        \
    X(DreamChaser) X(Falcon9) X(FalconHeavy) X(HII) X(Jupitor) X(KSLV) X(N1) X(NewGlenn)  \
    X(NewGlenn2) X(NewGlenn3) X(NewShepard) X(PSLV) X(Safir) X(SaturnV) X(Shavit)         \
    X(SingleWhiteKnightTwo) X(Soyuz) X(SpaceLaunchSystem) X(SpaceShuttle) X(Stratolaunch) \
    X(Taurus) X(Vega) X(WhiteKnightTwo) X(Zenit)

// The group is wider than its name: Astronaut, Dragon and the barges count as robots because they
// are listed here.
#define VANTOR_ENUM_ROBOTTYPE(X)                                                                \
    X(AirLander) X(Airplane) X(Astronaut) X(Astronaut2) X(BargeLarge) X(BargeMedium)            \
    X(BargeSmall) X(Boeing727) X(Boeing747) X(Boeing777) X(Bulldozer) X(CollectorBot) X(Crane)  \
    X(Dragon) X(DumpTruck) X(Excavator) X(ExplorerBot) X(ForkLift) X(Helicopter) X(LunarLander) \
    X(LunarRoverVehicle) X(MarsCuriosityRover) X(ResourceProspector) X(RoadRoller)              \
    X(SmallLander) X(SpaceExplorationVehicle) X(SpaceShipTwo)

// DetermineInventoryType does not search this list: a kind absent from the other three comes out
// as Thing, whether it stands here or not. New things still belong here, so that the four lists
// together cover SpaceObjectType.
#define VANTOR_ENUM_THINGTYPE(X)                                                             \
    X(ApolloModule) X(Aquarius) X(ATV) X(BEAM) X(Carbon) X(Cassini) X(ComTower) X(Dish)      \
    X(DomeLarge) X(DomeMedium) X(DomeSmall) X(Dove) X(ESAModule) X(FalconLandingPad) X(Gold) \
    X(HabitatDemonstrationUnit) X(HTV) X(IBEX) X(CommSat) X(Juno) X(LandingPad) X(LRO)       \
    X(MarsOdyssey) X(Nitrogen) X(Orion) X(Oxygen) X(Parachute) X(ParagonModule) X(Pioneer)   \
    X(Shenzhou) X(Silver) X(SolarPanel) X(SoyuzModule) X(Water) X(WindTurbine)

// clang-format on
#define VANTOR_ENUM_MEMBER(name) name,
// The # operator takes the member name as written, so the text equals the enumerator's spelling.
// The comma left after the last entry is allowed in an enumeration and in an array initialiser
// alike.
#define VANTOR_ENUM_NAME(name) std::string_view(#name),
// LIST is the name of a list macro and is called twice, once for the members and once for the
// names. With VANTOR_ENUM_MISSIONSTATUS the members are Available = 0 and Complete = 1, NameList
// holds the same two words and Count is 2. It has to be used at global scope, since it opens
// namespace Enumerations itself and specialises a template of namespace engine.
#define VANTOR_DEFINE_ENUM(Type, LIST)                                           \
    namespace Enumerations {                                                     \
    enum class Type : std::int32_t { LIST(VANTOR_ENUM_MEMBER) };                 \
    }                                                                            \
    template <>                                                                  \
    struct engine::EnumInfo<Enumerations::Type> {                                \
        static constexpr std::string_view TypeName = #Type;                      \
        static constexpr std::string_view NameList[] = {LIST(VANTOR_ENUM_NAME)}; \
        static constexpr std::size_t Count = std::size(NameList);                \
    };

// These stand before the functions below because a specialisation must be declared before its
// first use. The three helper macros are undefined afterwards; the member lists stay defined.
VANTOR_DEFINE_ENUM(Event, VANTOR_ENUM_EVENT)
VANTOR_DEFINE_ENUM(Campaign, VANTOR_ENUM_CAMPAIGN)
VANTOR_DEFINE_ENUM(InventoryType, VANTOR_ENUM_INVENTORYTYPE)
VANTOR_DEFINE_ENUM(Action, VANTOR_ENUM_ACTION)
VANTOR_DEFINE_ENUM(MissionType, VANTOR_ENUM_MISSIONTYPE)
VANTOR_DEFINE_ENUM(Requirement, VANTOR_ENUM_REQUIREMENT)
VANTOR_DEFINE_ENUM(Reward, VANTOR_ENUM_REWARD)
VANTOR_DEFINE_ENUM(Penalty, VANTOR_ENUM_PENALTY)
VANTOR_DEFINE_ENUM(MissionState, VANTOR_ENUM_MISSIONSTATE)
VANTOR_DEFINE_ENUM(MissionStatus, VANTOR_ENUM_MISSIONSTATUS)
VANTOR_DEFINE_ENUM(RnDType, VANTOR_ENUM_RNDTYPE)
VANTOR_DEFINE_ENUM(RnDCategory, VANTOR_ENUM_RNDCATEGORY)
VANTOR_DEFINE_ENUM(HelmetTypeEnum, VANTOR_ENUM_HELMETTYPEENUM)
VANTOR_DEFINE_ENUM(SpaceObjectType, VANTOR_ENUM_SPACEOBJECTTYPE)
VANTOR_DEFINE_ENUM(FacilityType, VANTOR_ENUM_FACILITYTYPE)
VANTOR_DEFINE_ENUM(RocketShipType, VANTOR_ENUM_ROCKETSHIPTYPE)
VANTOR_DEFINE_ENUM(RobotType, VANTOR_ENUM_ROBOTTYPE)
VANTOR_DEFINE_ENUM(ThingType, VANTOR_ENUM_THINGTYPE)

#undef VANTOR_DEFINE_ENUM
#undef VANTOR_ENUM_NAME
#undef VANTOR_ENUM_MEMBER

namespace Enumerations {

// The engine's look-ups, under the names the game's code has always called them by.
using engine::Count;
using engine::GetValues;
using engine::NameOf;
using engine::Parse;
using engine::ToString;
using engine::TryParse;

// Diagnostic aid: every member name to standard output, nothing between them.
template <engine::NamedEnum E>
void CycleEnum() {
    // A string_view need not end in a terminator, so the length is passed along.
    for (std::string_view name : engine::EnumInfo<E>::NameList)
        std::fwrite(name.data(), 1, name.size(), stdout);
    // Standard output may be buffered, and without a line break nothing else would push the text
    // out at this point.
    std::fflush(stdout);
}

inline void Cycle() {
    // Prints one unbroken run that starts with ACMERocketAirLanderAirplane and ends with Zenit.
    CycleEnum<SpaceObjectType>();
}

// "SolarSystem" gives Event::SolarSystem, value 4. Text that is no member name is left to Parse;
// nothing is checked or replaced here.
inline Event StringToEvent(std::string_view eventString) {
    return Parse<Event>(eventString);
}
// A string literal or char pointer picks this overload, which hands the pointer itself to Parse
// instead of first building a string_view that would have to read its length.
inline Event StringToEvent(const char* eventString) {
    return Parse<Event>(eventString);
}
// The result's number is the position in SpaceObjectType, not in a group list: "BA330" gives 9.
inline SpaceObjectType StringToSpaceObject(std::string_view spaceObject) {
    return Parse<SpaceObjectType>(spaceObject);
}
inline SpaceObjectType StringToSpaceObject(const char* spaceObject) {
    return Parse<SpaceObjectType>(spaceObject);
}

// The inventory group of a kind given by name: exact names of the facility, rocket-ship and robot
// groups in that order; anything else is a "Thing".
inline std::string DetermineInventoryType(std::string_view spaceObjectType) {
    // The argument serves only to carry its type, which selects the name table; its value is not
    // read.
    auto member = [&](auto tag) {
        using E = decltype(tag);
        // A plain search comparing whole names, case included: "falcon9" does not match Falcon9.
        for (std::string_view n : engine::EnumInfo<E>::NameList)
            if (n == spaceObjectType) return true;
        return false;
    };
    // As no name is in two groups, the order does not affect the answer now; it would decide if a
    // name were ever added to a second list.
    if (member(FacilityType{})) return "Facility";
    if (member(RocketShipType{})) return "RocketShip";
    if (member(RobotType{})) return "Robot";
    // An empty, misspelt or unknown name also ends here, so this answer does not prove that the
    // kind exists.
    return "Thing";
}

// The group a kind belongs to, as an enumeration value.
inline InventoryType InventoryTypeOf(SpaceObjectType type) {
    // Goes by way of the name because the group lists number their members differently. Falcon9
    // gives "Falcon9", which is found among the rocket ships, and "RocketShip" then parses to
    // InventoryType::RocketShip.
    return Parse<InventoryType>(DetermineInventoryType(NameOf(type)));
}

// Names under which the engine loads scenes.
namespace Scenes {
// These are character arrays, so == between two of them compares addresses; compare the text
// instead, for example through a string_view.
inline constexpr char LOGINSCREEN[] = "LoginScreen";
// This text and those of PLAYERNAMESELECT, SOLARSYSTEM and ROCKET_LANDING are also names of Event
// members. Other events, such as Launch and Introduction, have no scene of the same name here.
inline constexpr char PASSWORDSELECT[] = "PasswordSelect";
inline constexpr char PLAYERNAMESELECT[] = "PlayerNameSelect";
inline constexpr char SOLARSYSTEM[] = "SolarSystem";
inline constexpr char DEEPSPACE[] = "DeepSpace";
inline constexpr char ROCKET_LANDING[] = "RocketLanding";
// The constant's name and its text can differ by more than case, so the text cannot be worked out
// from the name.
inline constexpr char ADD_SUBTRACT[] = "AdditionSubtraction";
inline constexpr char FACTORING[] = "Factoring";
inline constexpr char FUNCTIONS[] = "Functions";
inline constexpr char MULTIPLES_OF_TEN[] = "MultiplesOfTen";
inline constexpr char NUMBER_OF_SOLUTIONS[] = "NumberOfSolutions";
inline constexpr char QUADRATICS[] = "Quadratics";
inline constexpr char RATES_OF_CHANGE[] = "RatesOfChange";
inline constexpr char SYSTEMS_OF_EQUATIONS[] = "SystemsOfEquations";
inline constexpr char WORD_PROBLEMS[] = "WordProblems";
inline constexpr char ASTRONAUT_DESIGNER[] = "AstronautDesigner";
inline constexpr char BIBLE[] = "Bible";
// A different scene from SPACETRIVIA below, despite the similar name.
inline constexpr char ROCKET_TRIVIA[] = "RocketTrivia";
inline constexpr char ARENA[] = "Arena";
inline constexpr char LOADINGSCREEN[] = "LoadingScreen";
inline constexpr char MENUSCENE[] = "MenuScene";
inline constexpr char ASTEROIDRACER[] = "AsteroidRacer";
inline constexpr char ROCKETLANDING[] = "RocketLanding";  // the same scene as ROCKET_LANDING
inline constexpr char SPACETRIVIA[] = "SpaceTrivia";
inline constexpr char MARSSURFACE[] = "MarsSurface";
inline constexpr char RNDTIMEDTEST[] = "RnDTimedTest";
inline constexpr char SPACEDEBRIS[] = "SpaceDebris";
inline constexpr char SEALAUNCH[] = "SeaLaunch";
inline constexpr char NEWSHEPARDLAUNCH[] = "NewShepardLaunch";
inline constexpr char NEWSHEPARDLANDING[] = "NewShepardLanding";
inline constexpr char NEWGLENNLAUNCH[] = "NewGlennLaunch";
inline constexpr char NEWGLENNLANDING[] = "NewGlennLanding";
inline constexpr char LUNARSURFACE[] = "LunarSurface";
// The hyphen keeps this text from being an enumerator, so this scene name cannot come from an
// enumeration's name table as PasswordSelect could.
inline constexpr char LC40[] = "LC-40";
inline constexpr char LC39A[] = "LC-39A";
}  // namespace Scenes

}  // namespace Enumerations

namespace UtilityMethods {
// The same parse as Enumerations::StringToSpaceObject.
inline Enumerations::SpaceObjectType StringToSpaceObjectType(std::string_view spaceObjectType) {
    return Enumerations::StringToSpaceObject(spaceObjectType);
}
// Kept beside the string_view form so that a char pointer reaches the matching overload of
// StringToSpaceObject unchanged.
inline Enumerations::SpaceObjectType StringToSpaceObjectType(const char* spaceObjectType) {
    return Enumerations::StringToSpaceObject(spaceObjectType);
}
}  // namespace UtilityMethods
