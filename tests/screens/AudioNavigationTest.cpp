// The audio settings and navigation menus: the volume preferences across runs and locales, the
// colliders of the audio menu outside the login scene, and the navigation buttons' questions.
#include <cmath>
#include <locale>

#include "DialogFixture.h"
#include "Files.h"
#include "engine/audio/AudioMixer.h"
#include "engine/store/Preferences.h"
#include "engine/video/VideoPlayer.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Slider.h"
#include "screens/AudioSettingsMenuController.h"
#include "screens/NavigationMenuController.h"

using namespace engine;

namespace {

// Number punctuation with a comma as the decimal mark and a dot between groups of three digits, so
// a stream using it writes 1234.5 as 1.234,5. Once it is in the global locale, streams constructed
// afterwards take it up.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The characters of this string are group sizes by value, so this is an octal escape for
    // three, not the digit '3'.
    std::string do_grouping() const override { return "\3"; }
};

// Adds the audio and navigation menus to the dialog scene. The raw pointers refer to objects of
// the scene built last; NewRun does not clear them, so call Scene again before using them.
class AudioNavigationTest : public DialogTest {
protected:
    AudioSettingsMenuController* audio = nullptr;
    NavigationMenuController* navigation = nullptr;
    AudioSource* movieSound = nullptr;

    // `musicStart` and `sfxStart` are the positions the sliders hold before any saved preference
    // is applied. A test on restoring picks starts that differ from the saved values, so that a
    // slider left alone cannot pass for a restored one.
    void Scene(const std::string& name = "Arena", float musicStart = 0.8f, float sfxStart = 0.8f) {
        Build(
            [&](SceneObject* m) {
                auto* a = SceneObject::Create("AudioSettingsMenu", m);
                MenuPanel(a);
                audio = a->AddComponent<AudioSettingsMenuController>();
                audio->CloseButton = Captioned("CloseAudio", {1100, 50, 80, 50}, a);
                auto slider = [a](const char* n, float y, float v) {
                    auto* s =
                        SceneObject::Create(n, a)->AddComponent<Slider>(Rect{400, y, 400, 40});
                    s->Owner().AddComponent<BoxCollider>();
                    // Set before the controller is given the slider, so this is the scene's
                    // starting position and not a change made through the menu.
                    s->SetValue(v);
                    return s;
                };
                audio->MusicSlider = slider("Music", 300, musicStart);
                audio->SfxSlider = slider("Effects", 400, sfxStart);

                auto* n = SceneObject::Create("NavigationMenu", m);
                MenuPanel(n);
                navigation = n->AddComponent<NavigationMenuController>();
                navigation->AudioSettingsButton = Captioned("Audio", {100, 100, 80, 50}, n);
                navigation->ChangeAccountButton = Captioned("Account", {100, 200, 80, 50}, n);
                navigation->QuitButton = Captioned("Quit", {100, 300, 80, 50}, n);

                // The intro movie's player under the main camera, with its own sound.
                auto* movie = SceneObject::Create("Movie", SceneObject::Find("Main Camera"));
                // The movie must not start by itself; the tests only look at the volume of the
                // sound beside it.
                movie->AddComponent<VideoPlayer>()->PlayOnStart = false;
                movieSound = movie->AddComponent<AudioSource>();
            },
            name);
    }
    void SetUp() override {
        DialogTest::SetUp();
        // The mixer is shared by the whole process and outlives a scene, so it is reset both here
        // and in TearDown. Measure pulls the samples itself, hence the mixer is driven by hand.
        AudioMixer::Reset();
        AudioMixer::SetDrivenByHand(true);
    }
    void TearDown() override {
        DialogTest::TearDown();
        AudioMixer::Reset();
    }
    // A new run of the game on the same preferences file: a fresh engine, mixer and scene.
    void NewRun() {
        // The bytes are held in memory across TearDown and SetUp, so it does not matter whether
        // the file survives them. The path is asked for again afterwards, its directory is created
        // if needed, and the content is back before the next Scene builds a menu that reads it.
        std::string saved = testing_support::ReadBytes(Preferences::File());
        TearDown();
        SetUp();
        std::filesystem::create_directories(Preferences::File().parent_path());
        testing_support::WriteBytes(Preferences::File(), saved);
    }
    // In this scene the list has three entries: the close button's collider and those of the two
    // sliders. The tests expect the same state for all three, so the order does not matter.
    std::vector<bool> AudioColliders() const {
        std::vector<bool> out;
        for (auto* c : audio->Owner().GetComponentsInChildren<BoxCollider>(true))
            out.push_back(c->Enabled());
        return out;
    }
};

// What the mixer makes of a constant 0.1 on each group now.
struct Levels {
    float music, effects;
};
// Needs a Tone in the scene. The output is interleaved stereo, and Tone puts music on the left and
// effects on the right, so the two samples of one frame are the levels of the two groups. The
// signal is constant, which makes the first frame enough.
Levels Measure() {
    std::vector<float> out(2 * 480);
    EXPECT_TRUE(AudioMixer::Pull(out.data(), 480));
    return {out[0], out[1]};
}

struct Case {
    float slider, decibels;
};
const Case MAPPING[] = {{0.005f, -80}, {0.01f, -34.6f}, {0.5f, -15}, {1.0f, 5}};

// The constructor does all the work and the object itself keeps nothing. The sources belong to the
// scene loaded at that moment, so create a Tone after Scene, and again after each new one.
class Tone {
public:
    // Two constant sources, one on the music group (left) and one on the effects (right).
    Tone() {
        std::vector<float> left, right;
        // Each pass appends one stereo frame, with the other group's channel at zero so that the
        // groups never mix in one channel.
        for (int i = 0; i < 48000; ++i) {
            left.insert(left.end(), {0.1f, 0.0f});
            right.insert(right.end(), {0.0f, 0.1f});
        }
        for (auto [group, samples] :
             {std::pair{AudioGroup::Music, left}, std::pair{AudioGroup::Effects, right}}) {
            auto* s = SceneObject::Create("Tone")->AddComponent<AudioSource>();
            s->Clip = AudioClip::FromSamples("tone", samples);
            s->Output = group;
            s->Loop = true;
            s->Play();
        }
    }
};

TEST_F(AudioNavigationTest, SliderPositionsSetTheMixerLevelsInDecibels) {
    Scene();
    Tone tone;
    for (const Case& c : MAPPING) {
        SCOPED_TRACE(c.slider);
        audio->MusicSlider->SetValue(c.slider);
        audio->SfxSlider->SetValue(c.slider);
        float music = 0, effects = 0;
        ASSERT_TRUE(AudioMixer::GetFloat("MusicVol", music));
        ASSERT_TRUE(AudioMixer::GetFloat("SoundEffectsVol", effects));
        EXPECT_NEAR(music, c.decibels, 1e-4);
        EXPECT_NEAR(effects, c.decibels, 1e-4);
        Levels heard = Measure();
        // Decibels turn into a factor of 10^(dB / 20): -15 dB makes 0.1 into about 0.0178 and 5 dB
        // makes it about 0.178. At -80 the test expects true silence, not the tiny factor the
        // formula would give.
        const float expected = c.decibels <= -80 ? 0.0f : 0.1f * std::pow(10.0f, c.decibels / 20);
        EXPECT_NEAR(heard.music, expected, 1e-5);
        EXPECT_NEAR(heard.effects, expected, 1e-5);
    }
    // Position 0 is muted as well; the straight line alone would give -35 here.
    EXPECT_EQ(AudioSettingsMenuController::VolumeToDecibels(0.0f), -80.0f);
}

TEST_F(AudioNavigationTest, ANewRunRestoresTheMixerLevelsFromThePreferences) {
    for (const Case& c : MAPPING) {
        SCOPED_TRACE(c.slider);
        Scene();
        audio->MusicSlider->SetValue(c.slider);
        // Gives the effects a position other than the music's in each case (0.9975, 0.995, 0.75
        // and 0.5), so swapped preferences would be noticed. All four are above the muted range.
        audio->SfxSlider->SetValue(1.0f - c.slider / 2);
        NewRun();
        // Starts at 1 so that a call that writes nothing cannot pass for a level of 0.
        float before = 1;
        AudioMixer::GetFloat("MusicVol", before);
        EXPECT_EQ(before, 0.0f);  // a fresh mixer
        Scene("Arena", 0.3f, 0.3f);
        Tone tone;
        EXPECT_FLOAT_EQ(audio->MusicSlider->Value(), c.slider);
        EXPECT_FLOAT_EQ(audio->SfxSlider->Value(), 1.0f - c.slider / 2);
        float music = 0;
        AudioMixer::GetFloat("MusicVol", music);
        EXPECT_NEAR(music, c.decibels, 1e-4);
        Levels heard = Measure();
        EXPECT_NEAR(heard.music, c.decibels <= -80 ? 0 : 0.1f * std::pow(10.0f, c.decibels / 20),
                    1e-5);
        // The effects are never muted here, so the straight line applies directly: for the case
        // 0.5 the slider stands at 0.75, which is -5 dB, and 0.1 becomes about 0.056.
        EXPECT_NEAR(heard.effects, 0.1f * std::pow(10.0f, (40 * (1 - c.slider / 2) - 35) / 20),
                    1e-5);
        NewRun();
    }
}

TEST_F(AudioNavigationTest, SliderPositionsComeBackOnTheNextRunWrittenWithAPoint) {
    Scene();
    // What is saved is the slider's position, not its decibels. A position in the muted range
    // therefore comes back as 0.005 and not as some other value that is also silent.
    audio->MusicSlider->SetValue(0.005f);
    audio->SfxSlider->SetValue(0.5f);
    EXPECT_EQ(Preferences::GetString("MusicVol"), "0.005");
    EXPECT_EQ(Preferences::GetString("SoundEffectsVol"), "0.5");

    // A new run: the scene's sliders start elsewhere and take the saved values.
    NewRun();
    Scene("Arena", 0.8f, 0.8f);
    EXPECT_FLOAT_EQ(audio->MusicSlider->Value(), 0.005f);
    EXPECT_FLOAT_EQ(audio->SfxSlider->Value(), 0.5f);
}

TEST_F(AudioNavigationTest, PreferencesReadTheSameWhateverTheLocaleAndAcceptAnEarlierComma) {
    // The new locale takes over the facet and deletes it with its last user, so there is nothing
    // to free here. The call returns the locale that was global before.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    Scene();
    audio->MusicSlider->SetValue(0.25f);
    EXPECT_EQ(Preferences::GetString("MusicVol"), "0.25");
    // EXPECT_EQ carries on after a failure, so the earlier locale is put back even if the check
    // above fails; otherwise later tests would run with the comma.
    std::locale::global(previous);

    // Written by an earlier run on a comma-decimal device; and a value that is no number.
    NewRun();
    // These come after NewRun, which writes the old preferences back, and before Scene, whose menu
    // reads them.
    Preferences::SetString("MusicVol", "0,75");
    Preferences::SetString("SoundEffectsVol", "loud");
    Scene("Arena", 0.3f, 0.3f);
    EXPECT_FLOAT_EQ(movieSound->Volume, 1.0f);  // outside the login scene it is left alone
    EXPECT_FLOAT_EQ(audio->MusicSlider->Value(), 0.75f);
    EXPECT_FLOAT_EQ(audio->SfxSlider->Value(), 0.3f);       // left at the scene's value
    EXPECT_EQ(Preferences::GetString("MusicVol"), "0.75");  // written back with a point

    // Either a point or a comma may stand as the decimal mark, once, and an exponent is accepted.
    // The whole text has to be a number: "0,5,1" is refused rather than read as 0.5.
    for (auto [text, value] :
         std::vector<std::pair<const char*, std::optional<float>>>{{"0.5", 0.5f},
                                                                   {"0,5", 0.5f},
                                                                   {"1", 1.0f},
                                                                   {"1e-2", 0.01f},
                                                                   {"0,5,1", std::nullopt},
                                                                   {"0.5,1", std::nullopt},
                                                                   {"", std::nullopt},
                                                                   {"nan", std::nullopt}})
        EXPECT_EQ(AudioSettingsMenuController::ParseVolume(text), value) << text;
}

TEST_F(AudioNavigationTest, OutsideTheLoginSceneTheMenuIsClickableOnlyWhileOpenedByNavigation) {
    Scene("Arena");
    Step(1, FRAME);
    // Its close button is off from the start; the navigation button turns every collider on.
    EXPECT_FALSE(audio->CloseButton->GetComponent<BoxCollider>()->Enabled());
    control->OpenMenu(MenuControl::NavigationMenu);
    Click(navigation->AudioSettingsButton.Get());
    EXPECT_TRUE(audio->IsTop());
    EXPECT_EQ(AudioColliders(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Sounds(navigation->AudioSettingsButton), 1);

    Click(audio->CloseButton.Get());
    EXPECT_FALSE(audio->IsMenuOpen);
    EXPECT_EQ(AudioColliders(), (std::vector<bool>{false, false, false}));
}

TEST_F(AudioNavigationTest, InTheLoginSceneTheCollidersStayOnAndTheMovieTakesTheMusicVolume) {
    // The effects slider keeps its default of 0.8, so a movie volume of 0.4 can only have come
    // from the music slider.
    Scene("LoginScreen", 0.4f);
    Step(1, FRAME);
    EXPECT_FLOAT_EQ(movieSound->Volume, 0.4f);  // 0 to 1, not decibels
    EXPECT_EQ(AudioColliders(), (std::vector<bool>{true, true, true}));
    // Opened directly, without the navigation button that turns the colliders on elsewhere,
    // because in this scene they are on already.
    control->OpenMenu(MenuControl::AudioSettingsMenu);
    Click(audio->CloseButton.Get());
    EXPECT_FALSE(audio->IsMenuOpen);
    EXPECT_EQ(AudioColliders(), (std::vector<bool>{true, true, true}));
}

TEST_F(AudioNavigationTest, NavigationAsksBeforeQuittingOrChangingAccount) {
    Scene();
    EXPECT_EQ(MenuControl::NavigationMenuController, navigation);
    EXPECT_EQ(MenuControl::AudioSettingsMenuController, audio);
    control->OpenMenu(MenuControl::NavigationMenu);
    Click(navigation->QuitButton.Get());
    EXPECT_TRUE(yesNo->IsTop());
    EXPECT_FALSE(Engine().QuitRequested());
    EXPECT_EQ(Sounds(navigation->QuitButton), 1);
    // The question was opened over the navigation menu, so refusing it uncovers that menu again.
    Click(yesNo->NoButton.Get());
    EXPECT_TRUE(navigation->IsTop());

    Click(navigation->ChangeAccountButton.Get());
    EXPECT_TRUE(yesNo->IsTop());
    Click(yesNo->YesButton.Get());
    Step(2, FRAME);
    EXPECT_EQ(Scenes::ActiveName(), "LoginScreen");

    // Hovering raises the icon and leaving lowers it again.
    Scene();
    control->OpenMenu(MenuControl::NavigationMenu);
    MoveTo(CenterOf(navigation->QuitButton.Get()));
    EXPECT_TRUE(control->_IconSelected);
    // The navigation buttons span x from 100 to 180, so this point is clear of them.
    MoveTo({640, 700});
    EXPECT_FALSE(control->_IconSelected);
    // Run by name, the operation quits at once; the question belongs to the quit button's path.
    ASSERT_TRUE(CallOperation(*navigation, "ExitGame"));
    EXPECT_TRUE(Engine().QuitRequested());
}

}  // namespace
