#pragma once
// Small operations several subsystems share: random strings and shuffles, the e-mail test,
// delayed calls, walks over the scene hierarchy, latitude/longitude/height to scene positions
// and back, and rings of points. Other headers add their own UtilityMethods functions (the
// JSON record readers beside SpaceObject, the password digest beside the local store).
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

namespace UtilityMethods {

// "abcdefghijklmnopqrstuvwxyz1234567890" and "0123456789".
extern const std::vector<char> BASICALPHANUM;
extern const std::vector<char> BASICNUM;

// `length` characters drawn independently and uniformly from `potentialChars` with the engine's
// shared generator. An empty set with a positive length: std::out_of_range.
std::string GenerateRandomString(int length, const std::vector<char>& potentialChars);

// Whether the whole text is an e-mail address: local part of word characters, ".", "+" or "-";
// "@"; one or more labels of word characters each followed by "."; a final label. Word
// characters are letters and digits in the Unicode sense and "_". Never fails: text that is not
// UTF-8 is no address.
bool IsEmail(std::string_view email);

// Calls `action` once, `time` seconds of game time from now, in a routine on `with`; nothing is
// called when `with` is disabled or destroyed before then.
void Delay(engine::Component* with, float time, std::function<void()> action);
// Waits `time` seconds of game time, then calls `action`.
engine::Routine DelayIEnumerator(float time, std::function<void()> action);

// A random permutation (the input is left as it is): a first element drawn below the length,
// then the rest, in their order, shuffled the same way.
std::vector<std::string> RandomizeStringArray(const std::vector<std::string>& array);

// Sets the layer of the object and of every object below it, parents before children.
void SetLayerRecursively(engine::SceneObject* spaceObject, int newLayer);

// `numberOfPoints` points around an ellipse in the local x-z plane, turned by `rotation`, tilted
// by `inclination` degrees and turned 90 degrees about up; even points use `radius1`, odd ones
// `radius2`. A negative count: std::invalid_argument.
std::vector<engine::Vector3> CreateDisc(engine::Vector3 position, engine::Quaternion rotation,
                                        engine::Vector2 radius1, engine::Vector2 radius2,
                                        float inclination, std::int32_t numberOfPoints);

std::vector<float> Vector3ToFloatArray(engine::Vector3 vector);
// Fewer than three elements: std::out_of_range.
engine::Vector3 FloatArrayToVector3(const std::vector<float>& floatArray);

// Destroys every object directly below `transform` at once.
void DestroyChildren(engine::SceneObject* transform);

// Every object below a root, breadth first (the root excluded), produced as the walk goes: a
// caller that stops early visits nothing more. Objects destroyed during the walk are passed over.
class DescendantRange {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = engine::SceneObject*;
        using difference_type = std::ptrdiff_t;
        using pointer = engine::SceneObject* const*;
        using reference = engine::SceneObject* const&;

        iterator() = default;
        explicit iterator(engine::SceneObject* root);
        reference operator*() const { return _current; }
        iterator& operator++();
        void operator++(int) { ++*this; }
        bool operator==(const iterator& o) const { return _current == o._current; }

    private:
        std::deque<engine::Ref<engine::SceneObject>> _queue;  // objects whose children are next
        engine::Ref<engine::SceneObject> _parent;             // whose children are being yielded
        std::size_t _next = 0;
        engine::SceneObject* _current = nullptr;
    };

    explicit DescendantRange(engine::SceneObject* root) : _root(root) {}
    iterator begin() const { return iterator(_root); }
    iterator end() const { return iterator(); }

private:
    engine::SceneObject* _root;
};
DescendantRange GetDescendants(engine::SceneObject* transform);

// `transform` itself when its name is `name`, else the first object below it (breadth first)
// with that exact name; null when none.
engine::SceneObject* SearchChildRecursive(engine::SceneObject* transform, std::string_view name);
// The direct children whose names contain `name` (case-sensitive), in child order; every child
// when `name` is empty.
std::vector<engine::SceneObject*> GetTranformListByName(engine::SceneObject* transform,
                                                        std::string_view name);

// CoordToPosition(coordinates[0], coordinates[1], coordinates[2]); fewer than three:
// std::out_of_range.
engine::Vector3 CoordinatesToPosition(const std::vector<float>& coordinates);
// Scene position of latitude and longitude in degrees (east positive) at `height` from a body
// centred at the origin: latitude 0, longitude 0 on +z, 90 degrees east on -x, the north pole on
// +y.
engine::Vector3 CoordToPosition(float latitude, float longitude, float height);
// { latitude, longitude, height } of a position; longitudes come back in (-270, 90].
std::vector<float> PositionToCoordinates(engine::Vector3 position);

// Place names are not looked up: always "City Name".
std::string LookupCoordinate(const std::vector<float>& coordinates);
// The store platform this build serves: "Play Store".
std::string DeterminePlatform();

}  // namespace UtilityMethods
