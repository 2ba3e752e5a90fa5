/*
 * Free functions over text, the scene tree and geometry that keep little between calls: the string
 * and shuffle functions advance the generator behind engine::Random, and the address test reuses
 * one compiled pattern. Delay hands its action to a coroutine run by the component, so it returns
 * before the action happens. Name searches below an object go through DescendantRange, whose
 * iterator queues the objects still to be opened. CoordToPosition and PositionToCoordinates undo
 * each other, up to rounding and whole turns of longitude, for a positive height and a latitude
 * strictly between the poles.
 */
#include "world/UtilityMethods.h"

// Must come before pcre2.h: it maps the generic names such as pcre2_match to the 8-bit library,
// which reads UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "engine/core/Random.h"
#include "engine/core/Time.h"

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace UtilityMethods {

// Both sets are filled during start-up, so a static initialiser in another source file may run
// before they hold anything.
const std::vector<char> BASICALPHANUM = {
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r',
    's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
const std::vector<char> BASICNUM = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

std::string GenerateRandomString(int length, const std::vector<char>& potentialChars) {
    // Tested before the character set, so an empty set is no error when nothing is to be drawn.
    if (length <= 0) return {};
    if (potentialChars.empty())
        throw std::out_of_range("GenerateRandomString: no characters to draw from");
    std::string out;
    out.reserve(static_cast<std::size_t>(length));
    const int n = static_cast<int>(potentialChars.size());
    for (int i = 0; i < length; ++i)
        out += potentialChars[static_cast<std::size_t>(engine::Random::Range(0, n))];
    return out;
}

namespace {

// Owns two raw PCRE2 handles. A copy would free them twice, so IsEmail keeps a single static
// instance.
struct EmailPattern {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    EmailPattern() {
        // UCP makes \w match letters and digits in the Unicode sense; DOLLAR_ENDONLY keeps "$"
        // from matching before a final line feed, so the whole text has to be the address.
        static const char pattern[] = "^([\\w\\.+-]+)@((?:[\\w]+\\.){1,})([\\w]+)$";
        int error = 0;
        PCRE2_SIZE offset = 0;
        // Yields null when compilation fails, and IsEmail then refuses every text.
        code =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                          PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
        context = pcre2_match_context_create(nullptr);
        // A bound on backtracking, so that no text can make the test slow.
        if (context) pcre2_set_match_limit(context, 1000000);
    }
    ~EmailPattern() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

}  // namespace

bool IsEmail(std::string_view email) {
    static const EmailPattern pattern;
    if (!pattern.code) return false;
    // The compiled pattern is only read while matching and can be shared, but the match block is
    // written to, so each call makes its own.
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(pattern.code, nullptr), &pcre2_match_data_free);
    if (!match) return false;
    // Invalid UTF-8 makes pcre2_match return an error code: no address.
    int rc = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(email.data()), email.size(), 0,
                         0, match.get(), pattern.context);
    return rc > 0;
}

void Delay(engine::Component* with, float time, std::function<void()> action) {
    if (!with) throw std::invalid_argument("Delay: no component to run on");
    // The routine ends with the component's disabling, so the call never comes after it.
    with->StartRoutine(DelayIEnumerator(time, std::move(action)),
                       engine::RoutineLife::UntilDisabled);
}

// Parameters are taken by value so that they live in the coroutine's frame; references would
// dangle once Delay had returned.
engine::Routine DelayIEnumerator(float time, std::function<void()> action) {
    co_await engine::Seconds(time);
    if (action) action();
}

std::vector<std::string> RandomizeStringArray(const std::vector<std::string>& array) {
    const std::size_t n = array.size();
    if (n < 2) return array;
    // Order statistics over the elements not yet taken (a Fenwick tree of counts), so that taking
    // the a-th remaining element costs log n instead of a copy of the rest.
    std::vector<int> tree(n + 1, 0);
    // Linear build: each node adds its finished count to the next node covering it, found by
    // adding the lowest set bit of i. Five elements give the counts 1, 2, 1, 4, 1.
    for (std::size_t i = 1; i <= n; ++i) {
        tree[i] += 1;
        std::size_t j = i + (i & (~i + 1));
        if (j <= n) tree[j] += tree[i];
    }
    // The largest power of two not above n, the first stride of the search below; 5 gives 4.
    std::size_t top = 1;
    while (top * 2 <= n) top *= 2;
    std::vector<std::string> out;
    out.reserve(n);
    for (std::size_t remaining = n; remaining > 0; --remaining) {
        std::size_t a =
            remaining >= 2
                ? static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(remaining)))
                : 0;
        // Find the (a+1)-th element still present.
        std::size_t pos = 0;
        // The descent skips a block when it holds fewer than `want` remaining elements. With five
        // elements and a = 2, want is 3: stride 4 holds 4 and is refused, stride 2 holds 2 and is
        // skipped, leaving want 1, and stride 1 is refused. So pos is 2, the third element.
        int want = static_cast<int>(a) + 1;
        for (std::size_t step = top; step > 0; step /= 2)
            if (pos + step <= n && tree[pos + step] < want) {
                pos += step;
                want -= tree[pos];
            }
        std::size_t index = pos;  // zero-based
        out.push_back(array[index]);
        // Takes the element out of every node that counts it, so later draws cannot find it again.
        for (std::size_t i = index + 1; i <= n; i += i & (~i + 1)) tree[i] -= 1;
    }
    return out;
}

void SetLayerRecursively(SceneObject* spaceObject, int newLayer) {
    if (!spaceObject) return;
    spaceObject->SetLayer(newLayer);
    for (std::size_t i = 0; i < spaceObject->ChildCount(); ++i)
        SetLayerRecursively(spaceObject->Child(i), newLayer);
}

std::vector<Vector3> CreateDisc(Vector3 position, Quaternion rotation, Vector2 radius1,
                                Vector2 radius2, float inclination, std::int32_t numberOfPoints) {
    if (numberOfPoints < 0) throw std::invalid_argument("CreateDisc: negative number of points");
    std::vector<Vector3> points(static_cast<std::size_t>(numberOfPoints));
    if (numberOfPoints == 0) return points;
    // The rightmost factor acts first: rotation, then inclination, then the quarter turn about up.
    const Quaternion q = Quaternion::AngleAxis(90.0f, Vector3::Up()) *
                         Quaternion::AngleAxis(inclination, -Vector3::Right()) * rotation;
    const float step = 6.2831855f / static_cast<float>(numberOfPoints);
    for (std::int32_t i = 0; i < numberOfPoints; ++i) {
        // With an odd count the last point and the first are neighbours that both use radius1.
        const Vector2 r = i % 2 == 0 ? radius1 : radius2;
        // Four points give 0, 90, 180 and 270 degrees, starting on local +z and going towards +x.
        // Multiplying instead of adding up keeps rounding errors from accumulating.
        const float angle = step * static_cast<float>(i);
        const Vector3 local(std::sin(angle) * r.x, 0.0f, std::cos(angle) * r.y);
        points[static_cast<std::size_t>(i)] = position + q * local;
    }
    return points;
}

std::vector<float> Vector3ToFloatArray(Vector3 vector) {
    return {vector.x, vector.y, vector.z};
}

Vector3 FloatArrayToVector3(const std::vector<float>& floatArray) {
    return {floatArray.at(0), floatArray.at(1), floatArray.at(2)};
}

void DestroyChildren(SceneObject* transform) {
    if (!transform) return;
    // The references are gathered first because destroying a child can change the list being
    // walked. The later test passes over a child that is already gone.
    std::vector<engine::Ref<SceneObject>> children;
    for (auto& c : transform->Children()) children.emplace_back(c.get());
    for (auto& c : children)
        if (c) engine::DestroyNow(c.Get());
}

// Steps at once to the first descendant. A null root leaves _current null, which equals end().
DescendantRange::iterator::iterator(SceneObject* root) {
    if (!root) return;
    _parent = engine::Ref<SceneObject>(root);
    ++*this;
}

// Iterators compare by _current alone, so clearing it first makes an exhausted walk equal to
// end(). For a root with children A and B, and C below A, the order is A, B, C.
DescendantRange::iterator& DescendantRange::iterator::operator++() {
    _current = nullptr;
    while (true) {
        SceneObject* parent = _parent.Get();
        if (parent && _next < parent->ChildCount()) {
            SceneObject* child = parent->Child(_next++);
            if (!child || child->Destroyed()) continue;
            // Queued before it is returned; its own children are opened only after its siblings
            // and everything queued earlier.
            _queue.emplace_back(child);
            _current = child;
            return *this;
        }
        // Dropping the parent keeps the iterator at the end if it is advanced again.
        if (_queue.empty()) {
            _parent.Reset();
            return *this;
        }
        _parent = _queue.front();
        _queue.pop_front();
        _next = 0;
    }
}

DescendantRange GetDescendants(SceneObject* transform) {
    return DescendantRange(transform);
}

SceneObject* SearchChildRecursive(SceneObject* transform, std::string_view name) {
    if (!transform) return nullptr;
    // Tested separately because the descendant walk leaves out its root.
    if (transform->Name() == name) return transform;
    for (SceneObject* o : GetDescendants(transform))
        if (o->Name() == name) return o;
    return nullptr;
}

std::vector<SceneObject*> GetTranformListByName(SceneObject* transform, std::string_view name) {
    std::vector<SceneObject*> out;
    if (!transform) return out;
    for (auto& c : transform->Children())
        if (!c->Destroyed() && (name.empty() || c->Name().find(name) != std::string::npos))
            out.push_back(c.get());
    return out;
}

Vector3 CoordinatesToPosition(const std::vector<float>& coordinates) {
    return CoordToPosition(coordinates.at(0), coordinates.at(1), coordinates.at(2));
}

namespace {
float Radians(float degrees) {
    return degrees * 3.1415927f / 180.0f;
}
}  // namespace

Vector3 CoordToPosition(float latitude, float longitude, float height) {
    const float y = latitude > 0 ? height * std::sin(Radians(latitude))
                                 : -(std::sin(Radians(std::fabs(latitude))) * height);
    // 450 is a quarter turn plus a full turn, which keeps theta non-negative for longitudes down
    // to -450. Longitude 0 gives 90, so b is 0 and the point lies on +z; 90 gives 180, so b is 90
    // and it lies on -x.
    const float theta = std::fmod(longitude + 450.0f, 360.0f);
    // Distance from the polar axis: latitude 60 at height 10 gives 5.
    const float r = std::cos(Radians(std::fabs(latitude))) * height;
    float x = 0, z = 0;
    if (theta >= 0 && theta < 90) {
        const float b = 90.0f - theta;
        x = r * std::sin(Radians(b));
        z = r * std::cos(Radians(b));
    } else if (theta >= 90 && theta < 180) {
        const float b = theta - 90.0f;
        x = -r * std::sin(Radians(b));
        z = r * std::cos(Radians(b));
    } else if (theta >= 180 && theta < 270) {
        const float b = 270.0f - theta;
        x = -r * std::sin(Radians(b));
        z = -r * std::cos(Radians(b));
    } else if (theta >= 270 && theta < 360) {
        const float b = theta - 270.0f;
        x = r * std::sin(Radians(b));
        z = -r * std::cos(Radians(b));
    }
    return {x, y, z};
}

std::vector<float> PositionToCoordinates(Vector3 position) {
    const float length = position.Magnitude();
    // The origin has no direction; the zero vector gives a latitude of about 0, longitude -90 and
    // height 0.
    const Vector3 n = length > 0 ? position / length : Vector3::Zero();
    // Rounding can put n.y a hair outside [-1, 1], where acos has no value.
    const float ny = std::clamp(n.y, -1.0f, 1.0f);
    const float latitude = 90.0f - std::acos(ny) * 57.29578f;
    // Subtracting 90 puts longitude 0 on +z. 135 degrees east comes back as -225, which
    // CoordToPosition maps to the same theta, 225.
    const float longitude = std::atan2(n.z, n.x) * 57.29578f - 90.0f;
    return {latitude, longitude, length};
}

std::string LookupCoordinate(const std::vector<float>&) {
    return "City Name";
}

std::string DeterminePlatform() {
    return "Play Store";
}

}  // namespace UtilityMethods
