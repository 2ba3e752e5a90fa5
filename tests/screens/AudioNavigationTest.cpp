// The audio settings and navigation menus: the volume preferences across runs and locales, the
// colliders of the audio menu outside the login scene, and the navigation buttons' questions.
#include <locale>

#include "DialogFixture.h"
#include "Files.h"
#include "engine/store/Preferences.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Slider.h"
#include "screens/AudioSettingsMenuController.h"
#include "screens/NavigationMenuController.h"

using namespace engine;

namespace {

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class AudioNavigationTest : public DialogTest {
protected:
    AudioSettingsMenuController* audio = nullptr;
    NavigationMenuController* navigation = nullptr;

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
            },
            name);
    }
    // A new run of the game on the same preferences file: a fresh engine and scene.
    void NewRun() {
        std::string saved = testing_support::ReadBytes(Preferences::File());
        TearDown();
        SetUp();
        std::filesystem::create_directories(Preferences::File().parent_path());
        testing_support::WriteBytes(Preferences::File(), saved);
    }
    std::vector<bool> AudioColliders() const {
        std::vector<bool> out;
        for (auto* c : audio->Owner().GetComponentsInChildren<BoxCollider>(true))
            out.push_back(c->Enabled());
        return out;
    }
};

TEST_F(AudioNavigationTest, VolumeMappingOfTheSliders) {
    for (auto [v, db] : std::vector<std::pair<float, float>>{
             {0.0f, -80}, {0.005f, -80}, {0.01f, -34.6f}, {0.5f, -15}, {1.0f, 5}})
        EXPECT_NEAR(AudioSettingsMenuController::VolumeToDecibels(v), db, 1e-4) << v;
}

TEST_F(AudioNavigationTest, SliderPositionsComeBackOnTheNextRunWrittenWithAPoint) {
    Scene();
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
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    Scene();
    audio->MusicSlider->SetValue(0.25f);
    EXPECT_EQ(Preferences::GetString("MusicVol"), "0.25");
    std::locale::global(previous);

    // Written by an earlier run on a comma-decimal device; and a value that is no number.
    NewRun();
    Preferences::SetString("MusicVol", "0,75");
    Preferences::SetString("SoundEffectsVol", "loud");
    Scene("Arena", 0.3f, 0.3f);
    EXPECT_FLOAT_EQ(audio->MusicSlider->Value(), 0.75f);
    EXPECT_FLOAT_EQ(audio->SfxSlider->Value(), 0.3f);       // left at the scene's value
    EXPECT_EQ(Preferences::GetString("MusicVol"), "0.75");  // written back with a point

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

TEST_F(AudioNavigationTest, InTheLoginSceneTheCollidersStayOn) {
    Scene("LoginScreen");
    Step(1, FRAME);
    EXPECT_EQ(AudioColliders(), (std::vector<bool>{true, true, true}));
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
    MoveTo({640, 700});
    EXPECT_FALSE(control->_IconSelected);
    ASSERT_TRUE(CallOperation(*navigation, "ExitGame"));
    EXPECT_TRUE(Engine().QuitRequested());
}

}  // namespace
