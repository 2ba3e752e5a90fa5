#pragma once
// The game's one world record: a facility, rocket ship, robot or thing that a player owns or
// places in the world. Made from per-kind JSON templates (content/resources/JSON/<kind>.json),
// stored as JSON by the local store and described to the player by localized formats.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/DateTime.h"
#include "engine/json/JsonSettings.h"
#include "world/Enumerations.h"
#include "world/SerializableDictionary.h"

// A kind without a template, or a template that is not a space object in JSON.
class SpaceObjectTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SpaceObject {
public:
    // Prefix of the quick-action localization keys.
    static constexpr const char* BASE_KEY = "Configuration/SpaceObjects/";
    // Key of the surface info format.
    static constexpr const char* CountryInfoFormatKey =
        "Scripts/SpaceObject/SpaceObject/SpaceObjectInfoFormat";
    static constexpr const char* InOrbitInfoFormatKey =
        "Scripts/SpaceObject/SpaceObject/SpaceObjectInfoInOrbitFormat";

    Enumerations::SpaceObjectType SpaceObjectType{};
    std::string Name;
    std::string ObjectId;
    Enumerations::InventoryType InventoryType{};
    engine::DateTime InventoryTime;
    double Cost = 0;
    std::string Logo;
    std::int32_t IconXLength = 0;
    std::int32_t IconYLength = 0;
    double Length = 0;
    double Width = 0;
    double Height = 0;
    double Mass = 0;
    // The body the object belongs to (the one it orbits when InOrbit is set).
    std::string CenterOfGravity;
    bool InOrbit = false;
    // Latitude and longitude in degrees, then the distance from the body's centre in scene units.
    std::vector<float> Coordinates;
    std::string AssignedTo;
    std::vector<std::string> Assignees;
    SerializableDictionary<Enumerations::Action, double> Actions;
    Enumerations::Action LastAction{};
    engine::DateTime LastActionTime;
    Enumerations::Action QuickAction1{};
    Enumerations::Action QuickAction2{};

    // An empty record: strings and lists empty, numbers 0, flags false, enumerations at member 0.
    SpaceObject() = default;
    // A new object of the kind, from its template: a fresh ObjectId, the kind's name as Name,
    // the creation time, nothing assigned, LastAction Build. SpaceObjectTemplateError when the kind
    // has no template or the template is not valid.
    explicit SpaceObject(Enumerations::SpaceObjectType spaceObject);
    virtual ~SpaceObject() = default;
    SpaceObject(const SpaceObject&) = default;
    SpaceObject& operator=(const SpaceObject&) = default;
    SpaceObject(SpaceObject&&) = default;
    SpaceObject& operator=(SpaceObject&&) = default;

    // The one-line description for the info panel. Fewer than two coordinates on a surface
    // object: std::out_of_range.
    virtual std::string GetInfo() const;
    // The member name of InventoryType; the same in every language.
    std::string GetTypeLocalized() const;
    // Captions of the quick actions, by inventory group.
    std::string QuickAction1Localized() const;
    std::string QuickAction2Localized() const;

    friend bool operator==(const SpaceObject&, const SpaceObject&) = default;
};

// The JSON form: the fields under their names in declared order; with type annotations a "$type"
// first and the lists and the dictionary annotated too.
std::string ToJson(const SpaceObject& spaceObject, const engine::JsonSettings& settings);
// With the process-wide default settings.
std::string ToJson(const SpaceObject& spaceObject);

namespace UtilityMethods {

// A text resource read by path below content/resources.
struct TextResource {
    std::string Path;
    std::string Text;
    // None when there is no such resource.
    static std::optional<TextResource> Load(const std::string& path);
};

// One record of type T from JSON text, read as the process-wide default settings read (a "$type"
// is skipped, lists from arrays or "$values", enumerations from names or numbers).
// engine::JsonReadError for text that is not JSON or does not fit T. Defined for the world's
// records (SpaceObject); the web-service records read with Webservice::Models::FromJson.
template <class T>
T ReadFromJSON(std::string_view json);
template <>
SpaceObject ReadFromJSON<SpaceObject>(std::string_view json);

template <class T>
T ReadFromJSON(const TextResource& resource) {
    return ReadFromJSON<T>(std::string_view(resource.Text));
}

// A space object from JSON without type annotations, enumerations by name (numbers accepted).
SpaceObject JsonToSpaceObject(std::string_view json);

// "SOMarker <CenterOfGravity> <latitude> <longitude>"; fewer than two coordinates:
// std::out_of_range.
std::string SpaceObjectMarkerName(const SpaceObject& spaceObject);

}  // namespace UtilityMethods
