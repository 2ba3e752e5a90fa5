/*
 * Exercises the engine core through its own calls: component hooks, object lookup, scenes, time,
 * random numbers, transforms, logging, content paths and text escaping. The scene tests share a
 * fixture with a string journal that small components write to; a test steps frames by hand and
 * compares the journal with an exact sequence. The log, path and escaping tests do not use that
 * fixture. The batched console test and the path test change state of the whole process, such as
 * descriptor 2 or an environment variable, so their closing lines matter to whatever runs after
 * them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "engine/core/Paths.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

// Records every hook it receives, in order, into a shared journal.
struct Journal : Component {
    explicit Journal(std::vector<std::string>* log, std::string tag = "")
        : log(log), tag(std::move(tag)) {}
    // Borrowed, not owned: the vector has to outlive the component, since OnDestroy still writes
    // to it.
    std::vector<std::string>* log;
    std::string tag;
    // Counted apart from the journal, so stepping many frames leaves the expected hook sequences
    // short.
    int frames = 0;
    // With tag "x" the hook "create" is noted as "x:create"; with an empty tag it is the bare
    // "create".
    void Note(const char* what) { log->push_back(tag.empty() ? what : tag + ":" + what); }
    void OnCreate() override { Note("create"); }
    void OnStart() override { Note("start"); }
    void OnFrame() override { frames++; }
    void OnEnable() override { Note("enable"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
};

// Has no hooks of its own: a target for lookups, and in the frame order test a component that must
// leave no gap or entry between its neighbours.
struct Marker : Component {};

class CoreTest : public EngineTest {
protected:
    std::vector<std::string> log;  // outlives the engine, which tears the scene down last
};

TEST_F(CoreTest, HooksRunInOrderAcrossActivationAndDestruction) {
    auto* obj = SceneObject::Create("A");
    auto* j = obj->AddComponent<Journal>(&log);
    // On an active object both hooks run inside AddComponent, before any Step; "start" waits for
    // the first frame.
    EXPECT_EQ(log, (std::vector<std::string>{"create", "enable"}));
    Step();
    EXPECT_EQ(log.back(), "start");
    // The first Step runs OnStart and then still gives the component its first OnFrame.
    EXPECT_EQ(j->frames, 1);

    obj->SetActive(false);
    // Three steps while inactive leave the count at 1; the single step after reactivation brings
    // it to 2.
    Step(3);
    EXPECT_EQ(j->frames, 1);
    obj->SetActive(true);
    Step();
    EXPECT_EQ(j->frames, 2);
    // The handle has to be made while the component lives. After DestroyNow it tests false, while
    // the raw pointer j dangles and must not be read.
    Ref<Journal> ref(j);
    DestroyNow(obj);
    EXPECT_FALSE(ref);
    // "start" appears once although the object was enabled twice, and destroying an object that is
    // still active disables it first.
    EXPECT_EQ(log, (std::vector<std::string>{"create", "enable", "start", "disable", "enable",
                                             "disable", "destroy"}));
}

// The frame loop calls each component's own OnFrame, whether it is public, protected or
// inherited, in the order the components were enabled; a component enabled during another's
// OnStart has its first frame in the next one.
struct Counted : Component {
    explicit Counted(std::vector<std::string>* log, std::string tag) : log(log), tag(tag) {}
    std::vector<std::string>* log;
    std::string tag;
    // Pushes the tag instead of raising a number, so the shared journal shows the order of the
    // calls as well as how many there were.
    void OnFrame() override { log->push_back(tag); }
};
// Declares no OnFrame, so the loop has to find the one it gets from Counted.
struct Inherits : Counted {
    using Counted::Counted;
};
struct Protected : Component {
    explicit Protected(std::vector<std::string>* log) : log(log) {}
    std::vector<std::string>* log;

protected:
    // Code outside could not call this through a Protected pointer, yet the loop has to reach it.
    void OnFrame() override { log->push_back("protected"); }
};
struct EnablesOnStart : Component {
    // Must be set before the first Step, because OnStart uses it without a null check.
    Component* other = nullptr;
    void OnStart() override { other->SetEnabled(true); }
};

TEST_F(CoreTest, FrameLoopCallsEveryKindOfOnFrameInEnableOrder) {
    auto* obj = SceneObject::Create("A");
    obj->AddComponent<Counted>(&log, "public");
    obj->AddComponent<Marker>();
    obj->AddComponent<Protected>(&log);
    obj->AddComponent<Inherits>(&log, "inherited");
    auto* late = obj->AddComponent<Counted>(&log, "late");
    // Adding the component enabled it, so it has to be switched off again here for OnStart to have
    // something to enable.
    late->SetEnabled(false);
    obj->AddComponent<EnablesOnStart>()->other = late;
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"public", "protected", "inherited"}));
    // Cleared so that the second frame is compared by itself; "late" then comes last, having been
    // enabled last.
    log.clear();
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"public", "protected", "inherited", "late"}));
}

TEST_F(CoreTest, InactiveObjectDefersCreateUntilActivated) {
    auto* parent = SceneObject::Create("P");
    parent->SetActive(false);
    auto* child = SceneObject::Create("C", parent);
    // No hook runs here: the child was not switched off itself, but its parent was, and that is
    // enough to hold back even "create".
    auto* j = child->AddComponent<Journal>(&log);
    Step();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    parent->SetActive(true);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"create", "enable", "start"}));
    EXPECT_EQ(j->frames, 1);
}

TEST_F(CoreTest, DisabledComponentIsCreatedButNotStarted) {
    auto* obj = SceneObject::Create("A");
    auto* j = obj->AddComponent<Journal>(&log);
    // Comes too late to prevent "create" and "enable", which ran in AddComponent, but before the
    // first Step, so "start" is still owed.
    j->SetEnabled(false);
    Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"create", "enable", "disable"}));
    // The owed start is not lost: the first Step after enabling delivers it.
    j->SetEnabled(true);
    Step();
    EXPECT_EQ(log.back(), "start");
}

TEST_F(CoreTest, FindsObjectsAndComponentsAcrossTheHierarchy) {
    auto* root = SceneObject::Create("Root");
    auto* a = SceneObject::Create("A", root);
    auto* b = SceneObject::Create("B", a);
    auto* hidden = SceneObject::Create("Hidden", root);
    // The tree is Root with children A and Hidden, and B under A. Markers sit on Hidden, which is
    // inactive, and on B, so a search that forgets to skip inactive objects finds the wrong one or
    // one too many.
    hidden->AddComponent<Marker>();
    hidden->SetActive(false);
    auto* m = b->AddComponent<Marker>();

    // The path is relative to the object asked and leaves out its own name; a missing step gives
    // null.
    EXPECT_EQ(root->FindChild("A/B"), b);
    EXPECT_EQ(root->FindChild("A/Nope"), nullptr);
    EXPECT_EQ(SceneObject::Find("B"), b);
    EXPECT_EQ(SceneObject::Find("Hidden"), nullptr);
    EXPECT_EQ(SceneObject::Find("Hidden", true), hidden);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), m);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
    // The upward search begins with the object itself, so B finds its own marker. A finds none,
    // because the search does not go down to B.
    EXPECT_EQ(b->GetComponentInParent<Marker>(), m);
    EXPECT_EQ(a->GetComponentInParent<Marker>(), nullptr);
    EXPECT_EQ(SceneObject::FindComponent<Marker>(), m);
    EXPECT_TRUE(b->IsDescendantOf(root));
}

TEST_F(CoreTest, DestroyDuringFrameWaitsForTheFrameEnd) {
    struct Killer : Component {
        SceneObject* victim = nullptr;
        void OnFrame() override { Destroy(victim); }
    };
    auto* victim = SceneObject::Create("V");
    auto* j = victim->AddComponent<Journal>(&log);
    auto* k = SceneObject::Create("K")->AddComponent<Killer>();
    k->victim = victim;
    Ref<Journal> ref(j);
    // One Step both asks for the destruction and completes it: when it returns, the handle is
    // empty, the journal ends in "destroy" and the name can't be found.
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(log.back(), "destroy");
    EXPECT_EQ(SceneObject::Find("V"), nullptr);
}

TEST_F(CoreTest, SceneLoadReplacesObjectsButKeepsSurvivors) {
    Scenes::Register("One", [] { SceneObject::Create("FromOne"); });
    Scenes::Register("Two", [] { SceneObject::Create("FromTwo"); });
    auto* keeper = SceneObject::Create("Keeper");
    // The flag carries the object through both loads below; FromOne lacks it and is gone after the
    // second.
    keeper->SetSurvivesLoad(true);
    Scenes::Load("One");
    EXPECT_EQ(Scenes::ActiveName(), "One");
    EXPECT_NE(SceneObject::Find("FromOne"), nullptr);
    Scenes::Load("Two");
    EXPECT_EQ(SceneObject::Find("FromOne"), nullptr);
    EXPECT_NE(SceneObject::Find("FromTwo"), nullptr);
    EXPECT_EQ(SceneObject::Find("Keeper"), keeper);
    // An unregistered name leaves the active scene as it was and logs a line that contains the
    // name.
    Scenes::Load("Missing");
    EXPECT_EQ(Scenes::ActiveName(), "Two");
    EXPECT_TRUE(logs.HasSubstring("Missing"));
}

TEST_F(CoreTest, SceneComponentsAreCreatedAfterTheWholeSceneExists) {
    struct Seeker : Component {
        bool found = false;
        // Notes whether an object made after this component is already there when the hook runs.
        // Run straight from AddComponent, as happens outside a scene load, it would find nothing.
        void OnCreate() override { found = SceneObject::Find("Later") != nullptr; }
    };
    Seeker* s = nullptr;
    LoadScene([&] {
        s = SceneObject::Create("First")->AddComponent<Seeker>();
        SceneObject::Create("Later");
    });
    // Stops the test before the next line dereferences a null pointer if the scene's function did
    // not run.
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->found);
}

TEST_F(CoreTest, TimeScaleAffectsGameTimeOnly) {
    Time::SetScale(0.5f);
    // Ten steps of 0.1 s make 1.0 s of real time and, at scale 0.5, 0.5 s of game time; the frame
    // count ignores the scale.
    Step(10, 0.1f);
    EXPECT_NEAR(Time::GameTime(), 0.5, 1e-6);
    EXPECT_NEAR(Time::RealTime(), 1.0, 1e-6);
    EXPECT_EQ(Time::Frame(), 10u);
}

TEST_F(CoreTest, SeededRandomRepeats) {
    Random::Seed(7);
    std::vector<int> a, b;
    for (int i = 0; i < 5; ++i) a.push_back(Random::Range(0, 100));
    Random::Seed(7);
    for (int i = 0; i < 5; ++i) b.push_back(Random::Range(0, 100));
    EXPECT_EQ(a, b);
    // An empty range, where the lower bound equals the exclusive upper one, returns the lower
    // bound.
    EXPECT_EQ(Random::Range(3, 3), 3);
}

// The same seed draws the same numbers with every standard library (the browser's too): these
// are the desktop's draws of seed 2026, one range after another from one generator.
TEST_F(CoreTest, SeededRandomDrawsTheSameNumbersEverywhere) {
    // The cases share one generator, so their order and the number of draws are part of the
    // expected values: adding a case anywhere but at the end shifts those after it. The range from
    // -2147483647 to 2147483647 holds 4294967294 numbers, more than an int can count.
    struct Case {
        int min, maxExclusive;
        std::vector<int> drawn;
    } cases[] = {
        {0, 100, {21, 76, 41, 96, 97, 96}},
        {1, 13, {2, 9, 6, 1, 12, 8}},
        {-50, 50, {-31, 29, 41, -21, 5, -43}},
        {0, 2, {1, 1, 0, 1, 0, 1}},
        {-2147483647,
         2147483647,
         {-876313708, 171839904, 1692597039, 1582191909, -1940573159, 1427156291}},
        {0, 1000000007, {445067644, 818044098, 561893898, 185830598, 363714636, 314617205}},
    };
    Random::Seed(2026);
    for (const auto& c : cases) {
        std::vector<int> drawn;
        for (std::size_t i = 0; i < c.drawn.size(); ++i)
            drawn.push_back(Random::Range(c.min, c.maxExclusive));
        EXPECT_EQ(drawn, c.drawn) << c.min << " to " << c.maxExclusive;
    }
}

// The state machines' whole numbers (both bounds included, any two bounds, reversed ones too):
// the desktop library's uniform_int_distribution<long long> draws of seed 2026, which the
// browser's library would draw otherwise.
TEST_F(CoreTest, SeededWholeNumbersBetweenTwoBoundsDrawTheSameEverywhere) {
    // These too draw in turn from one generator, so new cases belong at the end. The range from
    // LLONG_MIN to LLONG_MAX holds 2^64 numbers, a count that wraps to 0 in 64 bits, and the
    // bounds 7 and 3 draw from 3 to 7.
    struct Case {
        long long min, max;
        std::vector<long long> drawn;
    } cases[] = {
        {1, 15, {4, 12, 7}},
        {-5, 5, {5, 5, 5}},
        {0, 0, {0, 0, 0}},
        {LLONG_MIN,
         LLONG_MAX,
         {-8859735280717915137LL, 2247867707552260044LL, 5378423979162086018LL}},
        {0, 10000000000LL, {2397665997LL, 3363944928LL, 9889061639LL}},
        {7, 3, {6, 4, 6}},
    };
    Random::Seed(2026);
    for (const auto& c : cases) {
        std::vector<long long> drawn;
        for (std::size_t i = 0; i < c.drawn.size(); ++i)
            drawn.push_back(Random::Between(c.min, c.max));
        EXPECT_EQ(drawn, c.drawn) << c.min << " to " << c.max;
    }
}

TEST_F(CoreTest, TransformComposesWithParents) {
    auto* p = SceneObject::Create("P");
    auto* c = SceneObject::Create("C", p);
    p->SetLocalPosition({1, 0, 0});
    p->SetLocalRotation(Quaternion::AngleAxis(90, Vector3::Up()));
    c->SetLocalPosition({0, 0, 1});
    // The parent's quarter turn about the up axis takes the child's (0, 0, 1) to (1, 0, 0); adding
    // the parent's position gives (2, 0, 0).
    Vector3 w = c->Position();
    EXPECT_NEAR(w.x, 2, 1e-5);
    EXPECT_NEAR(w.z, 0, 1e-5);
    // Sets a world position, so the parent's turn and offset have to be undone to get the local
    // one; reading it back applies them again.
    c->SetPosition({5, 5, 5});
    EXPECT_NEAR(c->Position().x, 5, 1e-4);
    EXPECT_NEAR(c->Position().z, 5, 1e-4);
}

TEST(LogTest, CaptureSeesLevelsAndText) {
    LogCapture cap;
    Log::Info("one");
    Log::Warning("two");
    Log::Error("three");
    EXPECT_TRUE(cap.Has(LogLevel::Warning, "two"));
    EXPECT_FALSE(cap.Has(LogLevel::Error, "two"));
    EXPECT_EQ(cap.Lines(LogLevel::Error), std::vector<std::string>{"three"});
}

// A text that already starts with its level's word gets no second tag in front.
TEST(LogTest, ConsoleLinesCarryOneLevelTagAndAnOptionalTime) {
    // The word is matched without regard to case, but must be whole and belong to the line's own
    // level: "Errors ahead" gets a tag because a letter follows, and "Error counts reset" because
    // its level is Info. An empty text leaves the tag and its space.
    struct Case {
        LogLevel level;
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {LogLevel::Error, "ERROR! Failed to get online: timeout",
         "ERROR! Failed to get online: timeout"},
        {LogLevel::Error, "Error deserializing Player: bad", "Error deserializing Player: bad"},
        {LogLevel::Warning, "warning: disk low", "warning: disk low"},
        {LogLevel::Error, "Errors ahead", "[error] Errors ahead"},
        {LogLevel::Info, "Error counts reset", "[info] Error counts reset"},
        {LogLevel::Warning, "", "[warning] "},
    };
    for (auto& c : cases) EXPECT_EQ(Log::ConsoleLine({c.level, c.text}), c.line) << c.text;
    EXPECT_EQ(Log::ConsoleLine({LogLevel::Info, "request GetPlayer 200 0.35 ms"},
                               "2026-01-31T12:34:56.789Z"),
              "2026-01-31T12:34:56.789Z [info] request GetPlayer 200 0.35 ms");
}

// A line built in place comes out whole whether it fits the room on the stack or outgrows it
// in the middle of a piece.
TEST(LogTest, TextBuiltInPlaceKeepsEveryPieceAcrossItsRoom) {
    // The sizes gather around 256, and the newline added after the loop makes 255 come out at
    // exactly 256.
    for (std::size_t size : {0, 200, 255, 256, 257, 300, 5000}) {
        LogText text;
        std::string expected;
        for (std::size_t i = 0; expected.size() < size; ++i) {
            // Pieces grow by one character at a time, and the last is cut to reach the size
            // exactly. For 300, 22 pieces make 253 characters and the next, of 23, runs across 256
            // to 276. Neighbouring pieces use different letters, so a lost or swapped one shows.
            std::string piece(std::min<std::size_t>(size - expected.size(), 1 + i % 70),
                              char('a' + i % 26));
            text.append(piece);
            expected += piece;
        }
        text.push_back('\n');
        expected.push_back('\n');
        EXPECT_EQ(text.view(), expected) << size;
    }
}

TEST(LogTest, LevelNamesReadBackAndOthersAreRefused) {
    for (auto l : {LogLevel::Info, LogLevel::Warning, LogLevel::Error})
        EXPECT_EQ(Log::ParseLevel(Log::LevelName(l)), l);
    // Names must match exactly: another case, a shortened word or a trailing space is refused.
    for (auto* name : {"", "debug", "INFO", "warn", "error "})
        EXPECT_EQ(Log::ParseLevel(name), std::nullopt) << name;
}

// The threshold is the console's; a capture still sees every line.
TEST(LogTest, TheThresholdLeavesSinksSeeingEverything) {
    LogLevel before = Log::Threshold();
    Log::SetThreshold(LogLevel::Error);
    LogCapture cap;
    Log::Info("quiet");
    Log::SetThreshold(before);
    EXPECT_TRUE(cap.Has(LogLevel::Info, "quiet"));
}

// Batched console lines from many threads all reach standard error, each once and whole; and
// a line written after the writer has gone idle wakes it, without batching being turned off.
TEST(LogTest, BatchedConsoleLinesFromManyThreadsArriveWholeAndWakeAnIdleWriter) {
    testing_support::TempDir dir;
    auto file = dir.Path() / "stderr.txt";
    // Sends out what is still buffered while descriptor 2 points to the old place, so it does not
    // end up in the file.
    std::fflush(stderr);
    int saved = ::dup(2);
    int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    ::dup2(out, 2);
    ::close(out);
    // Opens the file anew on each call, as it keeps growing while the test polls it.
    auto read = [&] {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    Log::SetConsole(true);
    LogLevel before = Log::Threshold();
    Log::SetThreshold(LogLevel::Info);
    Log::SetBatchedConsole(true);

    constexpr int THREADS = 8, LINES = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < LINES; ++i)
                Log::Info("line " + std::to_string(t) + " " + std::to_string(i));
        });
    // With the threads joined, their calls have all returned, so the line logged next can be
    // expected last in the file.
    for (auto& t : threads) t.join();
    // Long enough for the writer to write what came and go idle; then a single line.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Log::Info("after a pause");
    bool arrived = false;
    // Polls for at least two seconds before giving up, and does so while batching is still on,
    // since the writer has to wake by itself.
    for (int i = 0; i < 200 && !arrived; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto lines = read();
        arrived = !lines.empty() && lines.back() == "[info] after a pause";
    }
    // The settings and descriptor 2 are put back before the lines are checked, because a failing
    // ASSERT returns from the test at once.
    Log::SetBatchedConsole(false);
    Log::SetThreshold(before);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);

    EXPECT_TRUE(arrived);
    auto lines = read();
    ASSERT_EQ(lines.size(), std::size_t(THREADS * LINES + 1));
    std::vector<int> next(THREADS, 0);
    for (const auto& line : lines) {
        if (line == "[info] after a pause") continue;
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "[info] line %d %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < THREADS) << line;
        // A thread's own lines keep their order.
        EXPECT_EQ(i, next[std::size_t(t)]++) << line;
    }
}

// No source path compiled in: an installed tree can move, and the build tree links the same path.
TEST(PathsTest, TheContentIsFoundBesideTheProgram) {
    // Holds a copy, because the pointer from getenv may not be used once the variable is removed.
    std::optional<std::string> env;
    if (const char* e = std::getenv("VANTOR_CONTENT_DIR")) env = e;
    ::unsetenv("VANTOR_CONTENT_DIR");
    // With the variable and the set folder both cleared, the program's own place decides.
    Paths::SetContentDir({});
    auto program = std::filesystem::read_symlink("/proc/self/exe");
    auto dir = Paths::ContentDir();
    // A program at /opt/x/bin/prog gives /opt/x/share/vantor/content; the ".." is folded away in
    // the text of the path, without asking the disk.
    EXPECT_EQ(dir, (program.parent_path() / "../share/vantor/content").lexically_normal());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "localization" / "world.csv")) << dir;
    Paths::SetContentDir(VANTOR_DEFAULT_CONTENT_DIR);
    if (env) ::setenv("VANTOR_CONTENT_DIR", env->c_str(), 1);
}

}  // namespace

TEST(EscapedTest, ControlCharactersAndBackslashesAreWrittenOut) {
    // Newline, return and tab get their letters, other control bytes \x and two hex digits.
    // Backslashes are doubled, so a written "\n" can't be confused with a real newline, and the
    // bytes of "ü" pass unchanged. The NUL case gives its length, 8, since the text would
    // otherwise end at the NUL.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain id-42 ü", "plain id-42 ü"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"tab\there\x1b[31m\x7f", "tab\\there\\x1b[31m\\x7f"},
        {"back\\slash\\n", "back\\\\slash\\\\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Escaped(c.in), c.out) << c.out;
}
