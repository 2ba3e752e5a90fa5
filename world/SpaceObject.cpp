/*
 * Creates space objects from JSON templates, describes them to the player and converts them to and
 * from JSON. The constructor loads the template text, parses it through ReadFromJSON and copies
 * what describes the kind, while identity, times and assignments start afresh. ToJson writes the
 * members one by one, and reading goes through the kFields table, to which both public JSON
 * readers lead by way of ReadSpaceObject. A new member therefore needs a line in ToJson, a row in
 * kFields and, if templates supply it, a copy in the constructor.
 */
#include "world/SpaceObject.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/FloatText.h"
#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/json/JsonRead.h"
#include "engine/json/JsonWriter.h"
#include "engine/widgets/Localization.h"
#include "world/NumberText.h"

using engine::JsonReadError;
using engine::JsonSettings;
using engine::JsonWriter;

// ---------------------------------------------------------------------------------------------
// Creation and descriptions

SpaceObject::SpaceObject(Enumerations::SpaceObjectType spaceObject) {
    // The name is checked before anything is loaded, because it forms the resource path; an empty
    // one would ask for "JSON/" alone.
    const std::string kind(Enumerations::NameOf(spaceObject));
    if (kind.empty())
        throw SpaceObjectTemplateError("no space-object kind has the number " +
                                       std::to_string(static_cast<std::int32_t>(spaceObject)));
    auto resource = UtilityMethods::TextResource::Load("JSON/" + kind);
    if (!resource)
        throw SpaceObjectTemplateError("no template for space object " + kind + " (JSON/" + kind +
                                       ")");
    // Declared outside the try block because the copies below still need it. The default
    // constructor loads no template, so this does not call the present constructor again.
    SpaceObject templ;
    try {
        templ = UtilityMethods::ReadFromJSON<SpaceObject>(*resource);
    } catch (const JsonReadError& e) {
        // Turns the reader's error into the type that a missing template also raises, so a caller
        // has one exception to catch for both, and adds which template was at fault.
        throw SpaceObjectTemplateError("template JSON/" + kind +
                                       " is not a valid space object: " + e.what());
    }

    // The template's kind wins over the argument.
    SpaceObjectType = templ.SpaceObjectType;
    // Taken from the kind just copied, not from the argument or the template's own Name, so that
    // Name and SpaceObjectType agree even when the template names another kind.
    Name = std::string(Enumerations::NameOf(SpaceObjectType));
    ObjectId = engine::Guid::NewGuid().ToString();
    InventoryType = templ.InventoryType;
    InventoryTime = engine::DateTime::Now();
    Cost = templ.Cost;
    Logo = templ.Logo;
    IconXLength = templ.IconXLength;
    IconYLength = templ.IconYLength;
    Length = templ.Length;
    Width = templ.Width;
    Height = templ.Height;
    Mass = templ.Mass;
    CenterOfGravity = templ.CenterOfGravity;
    Coordinates = templ.Coordinates;
    InOrbit = templ.InOrbit;
    AssignedTo.clear();
    Assignees.clear();
    Actions.clear();
    // Add throws on a key already present. That cannot happen here, since Actions is empty at this
    // point and the template's dictionary holds no key twice.
    for (const auto& [action, number] : templ.Actions) Actions.Add(action, number);
    // The clock is read a second time, so this can be slightly later than InventoryTime.
    LastActionTime = engine::DateTime::Now();
    QuickAction1 = templ.QuickAction1;
    QuickAction2 = templ.QuickAction2;
    LastAction = Enumerations::Action::Build;
}

std::string SpaceObject::GetTypeLocalized() const {
    return Enumerations::ToString(InventoryType);
}

std::string SpaceObject::GetInfo() const {
    // The two formats take different arguments: after name and type, the orbit format gets the
    // body and the surface format gets latitude and longitude. An orbiting object's Coordinates
    // are not read, so they may be empty here. The formats are known only at run time, so a
    // placeholder without a matching argument throws fmt::format_error from this call instead of
    // failing the build.
    if (InOrbit)
        return fmt::format(fmt::runtime(engine::Localization::Get(InOrbitInfoFormatKey)), Name,
                           GetTypeLocalized(), CenterOfGravity);
    return fmt::format(fmt::runtime(engine::Localization::Get(CountryInfoFormatKey)), Name,
                       GetTypeLocalized(), NumberText::General(Coordinates.at(0)),
                       NumberText::General(Coordinates.at(1)));
}

namespace {
// The key is the prefix, the group's name and the suffix joined without a separator, so the suffix
// must match the localization keys letter for letter. The action itself plays no part in the key
// and serves as the fallback caption.
std::string QuickCaption(Enumerations::InventoryType group, const char* which,
                         Enumerations::Action action) {
    std::string text =
        engine::Localization::Get(SpaceObject::BASE_KEY + Enumerations::ToString(group) + which);
    // The look-up gives the key itself when it has no text; only an empty text falls back.
    if (text.empty()) return Enumerations::ToString(action);
    return text;
}
}  // namespace

std::string SpaceObject::QuickAction1Localized() const {
    return QuickCaption(InventoryType, "QuickAction1", QuickAction1);
}
std::string SpaceObject::QuickAction2Localized() const {
    return QuickCaption(InventoryType, "QuickAction2", QuickAction2);
}

// ---------------------------------------------------------------------------------------------
// JSON writing

namespace {

constexpr std::string_view kSpaceObjectType = "Vantor.SpaceObject";
constexpr std::string_view kActionsType =
    "Vantor.SerializableDictionary`2[[Enumerations+Action, Vantor],[System.Double, Vantor]]";

// Floats in their own shortest form (28.57, not the 28.569999694824219 of the widened double).
void WriteFloat(JsonWriter& w, float value) {
    if (!std::isfinite(value)) {
        w.Double(static_cast<double>(value));  // the writer's text for NaN and infinities
        return;
    }
    char buf[32];
    auto res = engine::NumberToChars(buf, buf + sizeof buf, value);
    std::string text(buf, res.ptr);
    // A whole number comes out without a point, so 10 becomes "10.0" and still looks like a
    // floating-point value. 28.57 has its point and a text with an exponent is a valid number
    // already; adding ".0" after an exponent would break it.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    w.Raw(text);
}

}  // namespace

// The order of the calls is the order of the members in the text. Every Key must be followed by
// its one value, list or object; the comma operator evaluates left to right, which keeps such a
// pair in order within one statement.
std::string ToJson(const SpaceObject& o, const JsonSettings& settings) {
    std::string out;
    // A starting capacity, not a limit: a longer text makes the string grow.
    out.reserve(700);
    JsonWriter w(out, settings);
    w.BeginObject(kSpaceObjectType);
    w.Key("SpaceObjectType"), w.Enum(o.SpaceObjectType);
    w.Key("Name"), w.String(o.Name);
    w.Key("ObjectId"), w.String(o.ObjectId);
    w.Key("InventoryType"), w.Enum(o.InventoryType);
    w.Key("InventoryTime"), w.DateTime(o.InventoryTime);
    w.Key("Cost"), w.Double(o.Cost);
    w.Key("Logo"), w.String(o.Logo);
    w.Key("IconXLength"), w.Int(o.IconXLength);
    w.Key("IconYLength"), w.Int(o.IconYLength);
    w.Key("Length"), w.Double(o.Length);
    w.Key("Width"), w.Double(o.Width);
    w.Key("Height"), w.Double(o.Height);
    w.Key("Mass"), w.Double(o.Mass);
    w.Key("CenterOfGravity"), w.String(o.CenterOfGravity);
    w.Key("InOrbit"), w.Bool(o.InOrbit);
    w.Key("Coordinates");
    w.BeginList("System.Single[]");
    for (float f : o.Coordinates) WriteFloat(w, f);
    w.EndList();
    w.Key("AssignedTo"), w.String(o.AssignedTo);
    w.Key("Assignees");
    w.BeginList(JsonWriter::ListTypeName("System.String"));
    for (const auto& a : o.Assignees) w.String(a);
    w.EndList();
    // In the order of the enumeration, so that the same object always gives the same text.
    std::vector<std::pair<Enumerations::Action, double>> actions(o.Actions.begin(),
                                                                 o.Actions.end());
    // Pairs compare by action first, and no action occurs twice, so the number never decides the
    // order.
    std::sort(actions.begin(), actions.end());
    w.Key("Actions");
    w.BeginObject(kActionsType);
    for (const auto& [action, number] : actions) {
        w.Key(Enumerations::ToString(action));
        w.Double(number);
    }
    w.EndObject();
    w.Key("LastAction"), w.Enum(o.LastAction);
    w.Key("LastActionTime"), w.DateTime(o.LastActionTime);
    w.Key("QuickAction1"), w.Enum(o.QuickAction1);
    w.Key("QuickAction2"), w.Enum(o.QuickAction2);
    w.EndObject();
    return out;
}

std::string ToJson(const SpaceObject& spaceObject) {
    return ToJson(spaceObject, engine::DefaultJsonSettings());
}

// ---------------------------------------------------------------------------------------------
// JSON reading

namespace {
using namespace engine::json;

// A null becomes an empty string, because the members read this way have no null state. Fail does
// not return, so the branches that end in it need no value.
std::string ReadString(element v, std::string_view member) {
    switch (v.type()) {
        case element_type::STRING:
            return std::string(std::string_view(v));
        case element_type::NULL_VALUE:
            return {};
        default:
            Fail(member, "expected a string");
    }
}

// The parser sorts numbers by how they are written: 10 arrives as INT64, 10.0 as DOUBLE, and a
// whole number too large for a signed 64-bit integer as UINT64. All three have to be accepted for
// a member that holds a double.
double ReadDouble(element v, std::string_view member) {
    switch (v.type()) {
        case element_type::INT64:
            return static_cast<double>(std::int64_t(v));
        case element_type::UINT64:
            return static_cast<double>(std::uint64_t(v));
        case element_type::DOUBLE:
            return double(v);
        case element_type::STRING: {
            // The writer's texts for values JSON has no number for.
            std::string_view s(v);
            if (s == "NaN") return std::nan("");
            if (s == "Infinity") return HUGE_VAL;
            if (s == "-Infinity") return -HUGE_VAL;
            Fail(member, "expected a number");
        }
        default:
            Fail(member, "expected a number");
    }
}

// UINT64 can go to the default branch, since the parser uses it just for values beyond the signed
// 64-bit range, which cannot fit here either.
std::int32_t ReadInt32(element v, std::string_view member) {
    double d = 0;
    switch (v.type()) {
        case element_type::INT64: {
            auto n = std::int64_t(v);
            if (n < INT32_MIN || n > INT32_MAX) Fail(member, "integer out of range");
            return static_cast<std::int32_t>(n);
        }
        case element_type::DOUBLE:
            d = double(v);
            // Accepts a whole number written with a fraction, so 64.0 gives 64 while 64.5 fails.
            // The range has to be tested before the cast, because converting a double that does
            // not fit is undefined behaviour.
            if (std::trunc(d) != d || d < INT32_MIN || d > INT32_MAX)
                Fail(member, "expected an integer");
            return static_cast<std::int32_t>(d);
        default:
            Fail(member, "expected an integer");
    }
}

bool ReadBool(element v, std::string_view member) {
    if (v.type() != element_type::BOOL) Fail(member, "expected true or false");
    return bool(v);
}

// Numbers only of the enumeration's members.
template <class E>
E ReadEnum(element v, std::string_view member) {
    // The callback handles values given as numbers: anything other than INT64 yields nullopt, and
    // a number outside the enumeration fails.
    return ReadEnumWith<E>(v, member, [](element n, std::string_view m) -> std::optional<E> {
        if (n.type() != element_type::INT64) return std::nullopt;
        auto number = std::int64_t(n);
        // Relies on members being numbered from 0 without gaps: with three members, 0 to 2 pass
        // and 3 fails.
        if (number < 0 || number >= static_cast<std::int64_t>(engine::EnumInfo<E>::Count))
            Fail(m,
                 "no member of " + std::string(engine::EnumInfo<E>::TypeName) + " has that number");
        return static_cast<E>(number);
    });
}

SerializableDictionary<Enumerations::Action, double> ReadActions(element v,
                                                                 std::string_view member) {
    SerializableDictionary<Enumerations::Action, double> out;
    // A null gives the same result as an empty object: no actions.
    if (v.type() == element_type::NULL_VALUE) return out;
    if (v.type() != element_type::OBJECT) Fail(member, "expected an object of actions");
    for (auto field : simdjson::dom::object(v)) {
        // Must come before the look-up, because the annotation's key names no action and would
        // fail the whole read.
        if (field.key == "$type") continue;
        auto action = Enumerations::TryParse<Enumerations::Action>(field.key);
        if (!action) Fail(member, "'" + engine::Escaped(field.key) + "' is not a member of Action");
        // A key given twice keeps its last number, as an assignment by key would.
        out[*action] = ReadDouble(field.value, member);
    }
    return out;
}

// Going through ReadDouble means that coordinates may also be whole numbers or the texts for NaN
// and the infinities, which WriteFloat can produce.
float ToFloat(element v, std::string_view member) {
    return static_cast<float>(ReadDouble(v, member));
}
std::vector<float> ReadFloats(element v, std::string_view member) {
    return ReadList<float>(v, member, ToFloat);
}
std::vector<std::string> ReadStrings(element v, std::string_view member) {
    return ReadList<std::string>(v, member, ReadString);
}

#define VANTOR_FIELD(name, reader) VANTOR_JSON_FIELD(SpaceObject, name, reader)

// The rows cover the same members as ToJson, in the same order. The reader in a row has to yield
// the member's type, so an enumeration member needs ReadEnum with its own enumeration.
const Field<SpaceObject> kFields[] = {
    VANTOR_FIELD(SpaceObjectType, ReadEnum<Enumerations::SpaceObjectType>),
    VANTOR_FIELD(Name, ReadString),
    VANTOR_FIELD(ObjectId, ReadString),
    VANTOR_FIELD(InventoryType, ReadEnum<Enumerations::InventoryType>),
    VANTOR_FIELD(InventoryTime, ReadDateTime),
    VANTOR_FIELD(Cost, ReadDouble),
    VANTOR_FIELD(Logo, ReadString),
    VANTOR_FIELD(IconXLength, ReadInt32),
    VANTOR_FIELD(IconYLength, ReadInt32),
    VANTOR_FIELD(Length, ReadDouble),
    VANTOR_FIELD(Width, ReadDouble),
    VANTOR_FIELD(Height, ReadDouble),
    VANTOR_FIELD(Mass, ReadDouble),
    VANTOR_FIELD(CenterOfGravity, ReadString),
    VANTOR_FIELD(InOrbit, ReadBool),
    VANTOR_FIELD(Coordinates, ReadFloats),
    VANTOR_FIELD(AssignedTo, ReadString),
    VANTOR_FIELD(Assignees, ReadStrings),
    VANTOR_FIELD(Actions, ReadActions),
    VANTOR_FIELD(LastAction, ReadEnum<Enumerations::Action>),
    VANTOR_FIELD(LastActionTime, ReadDateTime),
    VANTOR_FIELD(QuickAction1, ReadEnum<Enumerations::Action>),
    VANTOR_FIELD(QuickAction2, ReadEnum<Enumerations::Action>),
};
#undef VANTOR_FIELD

SpaceObject ReadSpaceObject(std::string_view text) {
    return ReadRecord(text, kFields);
}

}  // namespace

namespace UtilityMethods {

// Path keeps the path as it was asked for, and the text is moved out of the look-up's result to
// avoid a copy.
std::optional<TextResource> TextResource::Load(const std::string& path) {
    auto text = engine::Paths::ReadResource(path);
    if (!text) return std::nullopt;
    return TextResource{path, std::move(*text)};
}

// The general template has no body, so a record type becomes readable through a specialization
// such as this one. The overload for a TextResource passes its text here too.
template <>
SpaceObject ReadFromJSON<SpaceObject>(std::string_view json) {
    return ReadSpaceObject(json);
}

// Reads exactly as ReadFromJSON<SpaceObject> does, for callers that do not want to name the type.
SpaceObject JsonToSpaceObject(std::string_view json) {
    return ReadSpaceObject(json);
}

// For the body "Mars" at 28.5 and -80 the name is "SOMarker Mars 28.5 -80". The third coordinate
// is left out and the others are rounded to 7 significant digits, so objects on one body whose
// latitude and longitude agree that far share a name.
std::string SpaceObjectMarkerName(const SpaceObject& spaceObject) {
    const auto& c = spaceObject.Coordinates;
    return "SOMarker " + spaceObject.CenterOfGravity + " " + NumberText::General(c.at(0)) + " " +
           NumberText::General(c.at(1));
}

}  // namespace UtilityMethods
