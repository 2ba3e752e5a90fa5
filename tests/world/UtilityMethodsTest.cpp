// Shared helpers: the e-mail test, random strings and shuffles, delayed calls, hierarchy walks,
// rings of points and the conversions between coordinates and scene positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Harness.h"
#include "world/UtilityMethods.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

TEST(UtilityMethods, IsEmail) {
    struct Case {
        // A std::string and not a C string, so the last row can carry a zero byte. That row passes
        // its length, 18, because the text would otherwise end after "user".
        std::string text;
        bool expected;
    };
    // The accepted rows show dots, plus signs, underscores and hyphens before the at sign. The
    // domain is stricter: at least two non-empty labels joined by dots, and no hyphens. In the
    // truncated row, 0xC3 announces a second byte but the at sign follows, which is no
    // continuation byte.
    const Case cases[] = {
        {"first.last+tag_x@mail.example.com", true},
        {"a-b@example.org", true},
        {"j\u00FCrgen@m\u00FCnchen.de", true},  // letters in the Unicode sense
        {"\u0438\u0432\u0430\u043D@\u043F\u043E\u0447\u0442\u0430.\u0440\u0444", true},
        {"user@localhost", false},    // a single label after the at sign
        {"user@my-host.com", false},  // hyphen in the domain
        {"us er@example.com", false},
        {" user@example.com", false},
        {"user@example.com ", false},
        {"user@example.com\n", false},  // "$" must not stop before a final line feed
        {"", false},
        {"@example.com", false},
        {"user@.com", false},
        {"user@example.", false},
        {"user@@example.com", false},
        {std::string("user\xC3@example.com"), false},  // truncated UTF-8 sequence
        {std::string("\xFF\xFE@\x80.com"), false},     // not UTF-8 at all
        {std::string("user\0x@example.com", 18), false},
    };
    for (auto& c : cases) EXPECT_EQ(UtilityMethods::IsEmail(c.text), c.expected) << c.text;
    // Long texts stay fast and false where they should be.
    EXPECT_FALSE(
        UtilityMethods::IsEmail(std::string(20000, 'a') + "@" + std::string(20000, 'b') + "!"));
    // Shows that length alone is no reason to refuse: the text has 10003 characters, and a single
    // letter is enough for the last label.
    EXPECT_TRUE(
        UtilityMethods::IsEmail(std::string(5000, 'a') + "@" + std::string(5000, 'b') + ".c"));
}

TEST(UtilityMethods, RandomStrings) {
    using UtilityMethods::GenerateRandomString;
    // 26 letters and 10 digits. The size is checked first because the final check of this test
    // counts on 36 distinct characters.
    ASSERT_EQ(UtilityMethods::BASICALPHANUM.size(), 36u);
    EXPECT_EQ(
        std::string(UtilityMethods::BASICALPHANUM.begin(), UtilityMethods::BASICALPHANUM.end()),
        "abcdefghijklmnopqrstuvwxyz1234567890");
    EXPECT_EQ(std::string(UtilityMethods::BASICNUM.begin(), UtilityMethods::BASICNUM.end()),
              "0123456789");
    EXPECT_EQ(GenerateRandomString(0, UtilityMethods::BASICNUM), "");
    // A length of zero asks for no character, so an empty set does no harm. Asking for three
    // characters from an empty set throws instead.
    EXPECT_EQ(GenerateRandomString(0, {}), "");
    auto digits = GenerateRandomString(6, UtilityMethods::BASICNUM);
    ASSERT_EQ(digits.size(), 6u);
    EXPECT_TRUE(
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_THROW(GenerateRandomString(3, {}), std::out_of_range);
    // Every character of the set turns up.
    auto many = GenerateRandomString(2000, UtilityMethods::BASICALPHANUM);
    // With even draws, the chance that a given character is missing from 2000 is (35/36)^2000,
    // about 3e-25, so a failure points at the generator and not at bad luck.
    EXPECT_EQ(std::set<char>(many.begin(), many.end()).size(), 36u);
}

TEST(UtilityMethods, RandomizeStringArray) {
    using UtilityMethods::RandomizeStringArray;
    EXPECT_EQ(RandomizeStringArray({}), std::vector<std::string>{});
    EXPECT_EQ(RandomizeStringArray({"only"}), std::vector<std::string>{"only"});
    const std::vector<std::string> input = {"a", "b", "c"};
    std::set<std::vector<std::string>> seen;
    // Three items have six orders. If these are equally likely, one given order stays unseen in
    // 300 rounds with a chance of (5/6)^300, about 2e-24.
    for (int i = 0; i < 300; ++i) {
        auto out = RandomizeStringArray(input);
        auto sorted = out;
        std::sort(sorted.begin(), sorted.end());
        // The input is already in sorted order, so sorting the result must restore it exactly; a
        // lost or doubled item would show here.
        ASSERT_EQ(sorted, input);
        seen.insert(out);
    }
    EXPECT_EQ(input, (std::vector<std::string>{"a", "b", "c"}));  // left as it was
    EXPECT_EQ(seen.size(), 6u);                                   // every order turns up
    std::vector<std::string> big;
    for (int i = 0; i < 5000; ++i) big.push_back(std::to_string(i));
    auto shuffled = RandomizeStringArray(big);
    std::sort(shuffled.begin(), shuffled.end());
    // The numbers are compared as text, where "10" comes before "2", so the input has to be sorted
    // the same way before the two can be equal.
    auto sortedBig = big;
    std::sort(sortedBig.begin(), sortedBig.end());
    EXPECT_EQ(shuffled, sortedBig);
}

// Compares component by component. The default tolerance covers the table values below, which are
// rounded to five decimals. Failures are reported at these lines, so callers in a loop add a trace
// to name the row.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(UtilityMethods, CoordinatesToPositions) {
    using UtilityMethods::CoordToPosition;
    struct Case {
        float lat, lon, h;
        Vector3 expected;
    };
    // Latitude 0, longitude 0 lies on +z, longitude 90 on -x and the north pole on +y, with h as
    // the distance from the origin. For 45, 30, 2 the y value is 2 * sin 45 = 1.41421, the
    // distance from the axis is also 1.41421, x is minus its half and z is 1.41421 * cos 30 =
    // 1.22474.
    const Case cases[] = {
        {0, 0, 2, {0, 0, 2}},
        {0, 90, 2, {-2, 0, 0}},
        {0, -90, 2, {2, 0, 0}},
        {0, 180, 2, {0, 0, -2}},
        {90, 0, 2, {0, 2, 0}},
        {90, 123, 2, {0, 2, 0}},
        {-90, 40, 2, {0, -2, 0}},
        {45, 30, 2, {-0.70711f, 1.41421f, 1.22474f}},
        {-30, -120, 1, {0.75f, -0.5f, -0.43301f}},
        {10, 370, 1, {-0.17101f, 0.17365f, 0.96985f}},  // longitudes wrap
        {0, -451, 2, {0, 0, 0}},                        // below -450: on the y axis
        {30, -500, 2, {0, 1, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon << ", " << c.h);
        ExpectNear(CoordToPosition(c.lat, c.lon, c.h), c.expected);
    }
    ExpectNear(UtilityMethods::CoordinatesToPosition({0, 90, 2}), {-2, 0, 0});
    // The array form takes latitude, longitude and height in that order and supplies no default
    // for a missing height.
    EXPECT_THROW(UtilityMethods::CoordinatesToPosition({1, 2}), std::out_of_range);
}

TEST(UtilityMethods, PositionsToCoordinates) {
    using UtilityMethods::PositionToCoordinates;
    auto c = PositionToCoordinates({0, 0, 2});
    ASSERT_EQ(c.size(), 3u);
    EXPECT_FLOAT_EQ(c[0], 0);
    EXPECT_FLOAT_EQ(c[1], 0);
    EXPECT_FLOAT_EQ(c[2], 2);
    struct Case {
        float lat, lon, expectedLon;
    };
    // The trip back does not always return the longitude put in. In these rows values above 90
    // come back 360 lower, 150 as -210 and 91 as -269, while 90 and below return unchanged. Both
    // name the same meridian, but code comparing longitudes must allow for it.
    for (auto [lat, lon, back] : {Case{0, 150, -210}, Case{0, -170, -170}, Case{20, 45, 45},
                                  Case{-60, 90, 90}, Case{10, 89, 89}, Case{10, 91, -269}}) {
        SCOPED_TRACE(testing::Message() << lat << ", " << lon);
        auto p = UtilityMethods::CoordToPosition(lat, lon, 3.5f);
        auto r = PositionToCoordinates(p);
        EXPECT_NEAR(r[0], lat, 1e-3);
        EXPECT_NEAR(r[1], back, 1e-3);
        // Measured against the position's own length and not 3.5, so rounding in the forward
        // conversion does not count against this tight tolerance.
        EXPECT_NEAR(r[2], p.Magnitude(), 1e-6);
    }
    // The poles, where rounding may leave the normalised y a hair above 1.
    auto pole = PositionToCoordinates({1e-4f, 3, 0});
    // An inverse sine or cosine of anything above 1 is NaN, which would then spread into every
    // calculation using the latitude.
    EXPECT_FALSE(std::isnan(pole[0]));
    // The point sits slightly off the axis: 1e-4 sideways at height 3 is about 0.002 degrees, well
    // inside the tolerance.
    EXPECT_NEAR(pole[0], 90, 0.01);
    auto zero = PositionToCoordinates({0, 0, 0});
    EXPECT_FLOAT_EQ(zero[2], 0);
    // The origin has no direction, and normalising it could divide zero by zero. The result has to
    // be a real number with a height of 0.
    EXPECT_FALSE(std::isnan(zero[0]));
}

TEST(UtilityMethods, VectorsAndFixedAnswers) {
    EXPECT_EQ(UtilityMethods::Vector3ToFloatArray({1, 2, 3}), (std::vector<float>{1, 2, 3}));
    // Elements after the third are ignored, whereas fewer than three throw.
    EXPECT_EQ(UtilityMethods::FloatArrayToVector3({4, 5, 6, 7}), Vector3(4, 5, 6));
    EXPECT_THROW(UtilityMethods::FloatArrayToVector3({4, 5}), std::out_of_range);
    EXPECT_EQ(UtilityMethods::LookupCoordinate({28.5f, -80.6f}), "City Name");
    EXPECT_EQ(UtilityMethods::DeterminePlatform(), "Play Store");
}

TEST(UtilityMethods, CreateDisc) {
    using UtilityMethods::CreateDisc;
    // A count of zero is a valid request for no points; a negative one is refused.
    EXPECT_TRUE(CreateDisc({}, Quaternion::Identity(), {1, 1}, {1, 1}, 0, 0).empty());
    EXPECT_THROW(CreateDisc({}, Quaternion::Identity(), {1, 1}, {1, 1}, 0, -1),
                 std::invalid_argument);
    // Local points (0,0,1), (1,0,0), (0,0,-1), (-1,0,0), each turned 90 degrees about up.
    auto p = CreateDisc({}, Quaternion::Identity(), {1, 1}, {1, 1}, 0, 4);
    // Four points lie 360 / 4 = 90 degrees apart, and the order of the results matters to the
    // checks that follow.
    ASSERT_EQ(p.size(), 4u);
    ExpectNear(p[0], {1, 0, 0});
    ExpectNear(p[1], {0, 0, -1});
    ExpectNear(p[2], {-1, 0, 0});
    ExpectNear(p[3], {0, 0, 1});
    // Two radii alternate, around the given centre.
    auto star = CreateDisc({10, 0, 0}, Quaternion::Identity(), {2, 2}, {1, 1}, 0, 4);
    // Even-numbered points take the first pair of radii and odd-numbered ones the second, which
    // gives a star outline when they differ. Distances are taken from the centre, so the offset of
    // 10 has to reach each point.
    EXPECT_NEAR(Vector3::Distance(star[0], {10, 0, 0}), 2, 1e-4);
    EXPECT_NEAR(Vector3::Distance(star[1], {10, 0, 0}), 1, 1e-4);
    // A 90-degree inclination stands the ring up: point 0 moves from the plane onto the y axis.
    auto tilted = CreateDisc({}, Quaternion::Identity(), {1, 1}, {1, 1}, 90, 4);
    ExpectNear(tilted[0], {0, 1, 0});
    // Point 1 lies on the z axis, about which the ring is tilted, so it stays where it was in the
    // flat ring.
    ExpectNear(tilted[1], {0, 0, -1});
}

using Hierarchy = EngineTest;

TEST_F(Hierarchy, WalksLayersAndNames) {
    auto* root = SceneObject::Create("Root");
    auto* a = SceneObject::Create("PanelA", root);
    auto* b = SceneObject::Create("B", root);
    auto* a1 = SceneObject::Create("A1", a);
    auto* b1 = SceneObject::Create("B1", b);
    auto* c = SceneObject::Create("panelC", root);
    // The second "B1" sits three levels below the root and the first one two levels, which lets
    // the name search below tell breadth first from depth first.
    auto* a1x = SceneObject::Create("B1", a1);  // same name deeper down

    std::vector<SceneObject*> order;
    for (auto* o : UtilityMethods::GetDescendants(root)) order.push_back(o);
    // The walk goes level by level, children in the order they were added, and leaves out the
    // starting object.
    EXPECT_EQ(order, (std::vector<SceneObject*>{a, b, c, a1, b1, a1x}));
    // A leaf yields an empty walk. The two iterators come from separate calls, so being at the end
    // must compare equal across ranges.
    EXPECT_EQ(UtilityMethods::GetDescendants(a1x).begin(),
              UtilityMethods::GetDescendants(a1x).end());

    // Unlike GetDescendants, the search includes the object it starts from.
    EXPECT_EQ(UtilityMethods::SearchChildRecursive(root, "Root"), root);
    EXPECT_EQ(UtilityMethods::SearchChildRecursive(root, "B1"), b1);  // breadth first
    // Names must match in full and in case, and a search without a hit gives a null pointer that
    // callers have to check.
    EXPECT_EQ(UtilityMethods::SearchChildRecursive(root, "b1"), nullptr);
    EXPECT_EQ(UtilityMethods::SearchChildRecursive(root, "Nowhere"), nullptr);

    // Looks at direct children alone: an empty text fits any name, yet A1 and B1 are not listed.
    EXPECT_EQ(UtilityMethods::GetTranformListByName(root, ""),
              (std::vector<SceneObject*>{a, b, c}));
    // The text may occur anywhere in the name but is case-sensitive, so "Panel" misses panelC
    // while "anel" finds both.
    EXPECT_EQ(UtilityMethods::GetTranformListByName(root, "Panel"), (std::vector<SceneObject*>{a}));
    EXPECT_EQ(UtilityMethods::GetTranformListByName(root, "anel"),
              (std::vector<SceneObject*>{a, c}));

    UtilityMethods::SetLayerRecursively(a, 7);
    EXPECT_EQ(a->Layer(), 7);
    EXPECT_EQ(a1->Layer(), 7);
    EXPECT_EQ(a1x->Layer(), 7);
    EXPECT_EQ(b->Layer(), 0);
    EXPECT_EQ(root->Layer(), 0);

    UtilityMethods::DestroyChildren(a);
    // The children are gone as soon as the call returns, without a frame in between. From here on
    // a1 and a1x must not be used.
    EXPECT_EQ(a->ChildCount(), 0u);
    // The object passed in survives; just what hangs below it is removed.
    EXPECT_EQ(root->ChildCount(), 3u);
}

TEST_F(Hierarchy, DescendantsAreProducedLazily) {
    auto* root = SceneObject::Create("Root");
    auto* a = SceneObject::Create("A", root);
    auto* b = SceneObject::Create("B", root);
    // The range is a temporary that ends with this statement, so the iterator has to keep all it
    // needs for the walk by itself.
    auto it = UtilityMethods::GetDescendants(root).begin();
    ASSERT_EQ(*it, a);
    // Children added to A before the walk reaches A's level are still found; a destroyed B is
    // passed over rather than read after it is gone.
    auto* a1 = SceneObject::Create("A1", a);
    SceneObject::Create("B1", b);
    // Takes B1 along with it while the walk still has B ahead. Removal is immediate, so the next
    // step already meets a destroyed object.
    DestroyNow(b);
    ++it;
    EXPECT_EQ(*it, a1);
    ++it;
    // After A1 nothing is left: B1 went with its parent and must not appear.
    EXPECT_EQ(it, UtilityMethods::GetDescendants(root).end());
}

// A bare component that gives delayed calls something to run on.
struct Target : Component {};

TEST_F(Hierarchy, DelayCallsOnceAfterGameTime) {
    auto* t = SceneObject::Create("T")->AddComponent<Target>();
    int calls = 0;
    UtilityMethods::Delay(t, 0.5f, [&] { ++calls; });
    Step(20);  // a third of a second
    EXPECT_EQ(calls, 0);
    // Frames are a sixtieth of a second, so 40 of them make 0.67 seconds, past the delay of 0.5.
    Step(20);
    EXPECT_EQ(calls, 1);
    Step(60);
    EXPECT_EQ(calls, 1);

    // Game time, not real time: at half speed the wait takes twice the frames.
    Time::SetScale(0.5f);
    UtilityMethods::Delay(t, 0.5f, [&] { ++calls; });
    // At half speed 40 frames amount to 0.33 seconds of game time, too few; the 25 after them
    // bring it to 0.54.
    Step(40);
    EXPECT_EQ(calls, 1);
    Step(25);
    EXPECT_EQ(calls, 2);
    // The time scale is a static setting, so it is put back before the remaining steps.
    Time::SetScale(1.0f);

    // A zero delay still waits for the next frame.
    UtilityMethods::Delay(t, 0, [&] { ++calls; });
    // The action must not run inside Delay itself, even with nothing to wait for; callers can rely
    // on their own code finishing first.
    EXPECT_EQ(calls, 2);
    Step();
    EXPECT_EQ(calls, 3);
    EXPECT_THROW(UtilityMethods::Delay(nullptr, 1, [] {}), std::invalid_argument);
}

TEST_F(Hierarchy, DelayEndsWithItsComponent) {
    auto* disabled = SceneObject::Create("D")->AddComponent<Target>();
    auto* destroyed = SceneObject::Create("X")->AddComponent<Target>();
    int calls = 0;
    UtilityMethods::Delay(disabled, 0.5f, [&] { ++calls; });
    UtilityMethods::Delay(destroyed, 0.5f, [&] { ++calls; });
    Step(10);
    disabled->SetEnabled(false);
    // One frame passes while the component is disabled, so that the frame loop sees this state
    // before it is enabled again.
    Step();
    disabled->SetEnabled(true);  // enabled again before the time is up: the call stays cancelled
    // Destroys the whole object that carries the component, after which the pointer is not touched
    // again.
    Destroy(&destroyed->Owner());
    // A full second, well beyond the 0.5 both calls were waiting for; a routine that had merely
    // been paused would have fired by now.
    Step(60);
    EXPECT_EQ(calls, 0);
    // The cancelled routine is removed from the component, not kept there idle.
    EXPECT_EQ(disabled->RunningRoutines(), 0u);
}

TEST_F(Hierarchy, DelayIEnumeratorWaitsThenCalls) {
    auto* t = SceneObject::Create("T")->AddComponent<Target>();
    int calls = 0;
    // The same wait as a routine the caller starts on its own. A quarter of a second is 15 frames,
    // so 10 are too few and 20 are enough.
    t->StartRoutine(UtilityMethods::DelayIEnumerator(0.25f, [&] { ++calls; }));
    Step(10);
    EXPECT_EQ(calls, 0);
    Step(10);
    EXPECT_EQ(calls, 1);
}

}  // namespace
