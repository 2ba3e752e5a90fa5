/*
 * Turns a kind of space object into a display key, a group and a picture. The enum value is first
 * mapped to its identifier, which is then looked up in the name lists of the group enums, so kinds
 * and groups are tied by spelling and not by number. PictureOf passes family, group and number to
 * the painter once per kind and registers the image under a name built from the identifier.
 * SetPainter has to run before the first picture can be made.
 */
#include "screens/HangarKindPictures.h"

#include <string_view>
#include <unordered_set>

#include "engine/render/Images.h"

namespace hangar {

namespace {

using Enumerations::SpaceObjectType;

// Compares exact spelling, so a kind renamed in one enum but not in the other drops out of its
// group without an error.
template <class Group>
bool Listed(std::string_view name) {
    for (auto n : engine::EnumInfo<Group>::NameList)
        if (n == name) return true;
    return false;
}

// The enum value serves as the index into the name list. A value outside the list gives an empty
// name; a negative one becomes a huge index and ends up there too.
std::string_view NameOf(SpaceObjectType kind) {
    auto i = std::size_t(kind);
    const auto& names = engine::EnumInfo<SpaceObjectType>::NameList;
    return i < std::size(names) ? names[i] : std::string_view();
}

Painter& ThePainter() {
    // Created on first use, so a call during another source file's static initialization finds it
    // ready.
    static Painter painter;
    return painter;
}

// The kinds whose picture is registered under the current painter.
std::unordered_set<int>& Made() {
    static std::unordered_set<int> made;
    return made;
}

}  // namespace

KindFamily FamilyOf(SpaceObjectType kind) {
    using K = SpaceObjectType;
    switch (kind) {
        case K::Airplane:
        case K::AirLander:
        case K::Boeing727:
        case K::Boeing747:
        case K::Boeing777:
        case K::Buran:
        case K::DreamChaser:
        case K::Helicopter:
        case K::SingleWhiteKnightTwo:
        case K::SpaceShipTwo:
        case K::SpaceShuttle:
        case K::Stratolaunch:
        case K::WhiteKnightTwo:
            return KindFamily::Aircraft;
        case K::ApolloModule:
        case K::ATV:
        case K::BA330:
        case K::BEAM:
        case K::Dragon:
        case K::ESAModule:
        case K::HabitatDemonstrationUnit:
        case K::HTV:
        case K::ISS:
        case K::MIR:
        case K::Orion:
        case K::ParagonModule:
        case K::Shenzhou:
        case K::Skylab:
        case K::SoyuzModule:
        case K::Tiangong1:
        case K::Tiangong2:
            return KindFamily::Capsule;
        case K::LunarLander:
        case K::SmallLander:
        case K::Parachute:
            return KindFamily::Lander;
        case K::BargeLarge:
        case K::BargeMedium:
        case K::BargeSmall:
        case K::Bulldozer:
        case K::CollectorBot:
        case K::Crane:
        case K::DumpTruck:
        case K::Excavator:
        case K::ExplorerBot:
        case K::ForkLift:
        case K::LunarRoverVehicle:
        case K::MarsCuriosityRover:
        case K::ResourceProspector:
        case K::RoadRoller:
        case K::SpaceExplorationVehicle:
            return KindFamily::Rover;
        case K::CapeCanaveralAssembly:
        case K::ComTower:
        case K::DiamondMine:
        case K::Dish:
        case K::DomeLarge:
        case K::DomeMedium:
        case K::DomeSmall:
        case K::FalconLandingPad:
        case K::GoldMine:
        case K::GuianaSpaceCenter:
        case K::LandingPad:
        case K::ModularBuilding:
        case K::SeaLaunchPlatform:
        case K::SilverMine:
        case K::SoyuzLaunchPlatform:
        case K::SpaceportAmerica:
        case K::TurbineFactory:
        case K::WallopsPlatform:
        case K::Warehouse:
        case K::WaterTower:
        case K::ZorbitStadium:
            return KindFamily::Facility;
        case K::Aquarius:
        case K::Cassini:
        case K::CommSat:
        case K::Dove:
        case K::IBEX:
        case K::Juno:
        case K::LRO:
        case K::MarsOdyssey:
        case K::Pioneer:
            return KindFamily::Satellite;
        case K::Astronaut:
        case K::Astronaut2:
            return KindFamily::Person;
        case K::Carbon:
        case K::Gold:
        case K::Nitrogen:
        case K::Oxygen:
        case K::Silver:
        case K::Water:
        case K::SolarPanel:
        case K::WindTurbine:
            return KindFamily::Thing;
        // A rocket added to both enums needs no case of its own, because its identifier is found
        // in the rocket list. A new kind of another family has to be listed above, or it is drawn
        // as a Thing.
        default:
            return Listed<Enumerations::RocketShipType>(NameOf(kind)) ? KindFamily::Rocket
                                                                      : KindFamily::Thing;
    }
}

// The order of the tests decides for a name that stands in several lists; a name in none of them
// is a Thing.
Enumerations::InventoryType GroupOf(SpaceObjectType kind) {
    auto name = NameOf(kind);
    if (Listed<Enumerations::FacilityType>(name)) return Enumerations::InventoryType::Facility;
    if (Listed<Enumerations::RocketShipType>(name)) return Enumerations::InventoryType::RocketShip;
    if (Listed<Enumerations::RobotType>(name)) return Enumerations::InventoryType::Robot;
    return Enumerations::InventoryType::Thing;
}

std::string DisplayKey(SpaceObjectType kind) {
    return "SpaceObjects/" + std::string(NameOf(kind));
}

std::string DisplayKey(Enumerations::InventoryType group) {
    return "SpaceObjects/Group/" + Enumerations::ToString(group);
}

void SetPainter(Painter painter) {
    ThePainter() = std::move(painter);
    // Without this, PictureOf would go on returning images drawn by the previous painter.
    Made().clear();
}

std::string PictureOf(SpaceObjectType kind) {
    auto& painter = ThePainter();
    // Returns before the kind is marked as made, so a kind asked for too early is still drawn once
    // a painter is set.
    if (!painter) return "";
    std::string name = "KindPicture/" + std::string(NameOf(kind));
    // insert reports true only for a kind not yet in the set, so later calls skip the drawing and
    // just return the name.
    if (Made().insert(int(kind)).second)
        engine::Images::Register(name, painter(FamilyOf(kind), GroupOf(kind), int(kind)));
    return name;
}

}  // namespace hangar
