// The sprite sequence (frames in turn, events on chosen frames, a restart on each enabling) and
// the device language read from the locale environment.
#include <cstdlib>

#include "Harness.h"
#include "engine/core/SystemLanguage.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/SpriteSequence.h"

using namespace engine;

namespace {

// Offers Hit as an operation that can be called by name, which is how the sequence's events reach
// their target.
class Counter : public Component {
public:
    int hits = 0;
    void Hit() { ++hits; }
    // Adds Hit to a copy of the base class's table, so the inherited operations stay available.
    // The static is built once, on first use.
    static const Operations& OperationTable() {
        static const Operations ops =
            Operations(Component::OperationTable()).Add("Hit", &Counter::Hit);
        return ops;
    }
    // A caller that holds only a Component reaches this class's table through the override;
    // without it, "Hit" would not be found.
    const Operations& GetOperations() const override { return OperationTable(); }
};

class SpriteSequenceTest : public testing_support::EngineTest {};

TEST_F(SpriteSequenceTest, PlaysTheFramesInTurnCallsItsEventsAndRestartsWhenEnabled) {
    SpriteSequence* seq = nullptr;
    Sprite* sprite = nullptr;
    Counter* counter = nullptr;
    LoadScene([&] {
        auto* o = SceneObject::Create("Launch");
        sprite = o->AddComponent<Sprite>(Rect{0, 0, 10, 10});
        counter = o->AddComponent<Counter>();
        seq = o->AddComponent<SpriteSequence>();
        seq->Frames = {"A", "B", "C"};
        seq->FrameSeconds = 0.5f;
        // The number is a frame index counted from zero: 2 is "C", shown after 1.0 s, and 1 is
        // "B", shown after 0.5 s.
        seq->Events.push_back({2, counter, "Hit"});
        seq->Events.push_back({1, counter, "NoSuchOperation"});
    });
    EXPECT_EQ(sprite->SpriteName(), "A");
    Step(1, 0.5f);
    EXPECT_EQ(sprite->SpriteName(), "B");
    EXPECT_TRUE(logs.HasSubstring("NoSuchOperation")) << "a failing event is reported";
    Step(1, 0.5f);
    EXPECT_EQ(sprite->SpriteName(), "C");
    EXPECT_EQ(counter->hits, 1);
    // The last frame gets its full 0.5 s too, so the sequence finishes at 1.5 s and not when "C"
    // appears.
    Step(1, 0.5f);
    EXPECT_TRUE(seq->Finished());
    EXPECT_EQ(sprite->SpriteName(), "C") << "stops on its last frame";

    seq->SetEnabled(false);
    seq->SetEnabled(true);
    EXPECT_EQ(sprite->SpriteName(), "A");
    seq->Loop = true;
    Step(1, 1.6f);  // three frames on: round to the first
    EXPECT_EQ(sprite->SpriteName(), "A");
    // 1.6 s at 0.5 s a frame is three changes, A to B to C to A, with 0.1 s over. "C" is passed
    // within a single step, yet its event still fires, taking the hits from 1 to 2.
    EXPECT_EQ(counter->hits, 2);
}

TEST(SystemLanguageTest, FromTheLocaleEnvironment) {
    struct Case {
        const char* language;
        const char* lang;
        const char* name;
    };
    // LANGUAGE goes before LANG and may list several codes: in "xx:fr" the unknown first one is
    // passed over for French. "C" and an empty locale give English.
    const Case cases[] = {
        {"", "de_DE.UTF-8", "German"}, {"", "pt_BR", "Portuguese"}, {"", "C", "English"},
        {"xx:fr", "de_DE", "French"},  {"", "", "English"},
    };
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are cleared as well or they could
    // decide the cases.
    const char* keep[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[4];
    bool had[4];
    for (int i = 0; i < 4; ++i) {
        const char* v = std::getenv(keep[i]);
        // Kept apart from the saved text so that an unset variable is unset again and not left
        // empty.
        had[i] = v != nullptr;
        if (v) saved[i] = v;
        unsetenv(keep[i]);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.lang);
        setenv("LANGUAGE", c.language, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(SystemLanguage(), c.name);
    }
    SetSystemLanguageOverride("Dutch");
    EXPECT_EQ(SystemLanguage(), "Dutch");
    SetSystemLanguageOverride(std::nullopt);
    for (int i = 0; i < 4; ++i)
        if (had[i])
            setenv(keep[i], saved[i].c_str(), 1);
        else
            unsetenv(keep[i]);
}

}  // namespace
