// The scene controller in scenes stepped at 50 frames per second: fades, scene switches, the
// forced-offline refusal, the scene after a login, quitting and opening web addresses.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "Files.h"
#include "Harness.h"
#include "engine/core/Core.h"
#include "engine/core/Physics.h"
#include "engine/store/Preferences.h"
#include "engine/store/Settings.h"
#include "engine/widgets/AlphaGroup.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Sprite.h"
#include "scene/SceneController.h"
#include "storage/IOController.h"
#include "ui/UIEventTrigger.h"
#include "webservice/models/PlayerModel.h"

using namespace engine;

namespace {

// Each test loads a scene through Start, which keeps the controller and its fader, then calls the
// controller and counts frames until the active scene, the alpha or a log line shows the result.
// At 0.02 s a frame, the two-second fade-in is 100 frames and a fade-out is 50 frames per unit of
// FadeSpeed. SetUp registers the target scenes, so a switch loads a real scene with its own
// controller and fader. Flags such as ForcedOffline are static on the controller and outlive a
// scene change.
class SceneControllerTest : public testing_support::EngineTest {
protected:
    static constexpr float FRAME = 1.0f / 50.0f;
    SceneController* scene = nullptr;
    AlphaGroup* fader = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        // Every scene a switch may lead to.
        for (const char* name : {"Next", "SolarSystem", "LoginScreen", "Arena", "PasswordSelect"})
            Scenes::Register(name, [] { Plain(true); });
    }
    void TearDown() override {
        // The web address test replaces the opener, and settings are shared by the whole process,
        // so the defaults are put back after each test.
        Settings::Set(Settings::Defaults());
        EngineTest::TearDown();
    }

    // A main camera with the controller and, when asked, a full-screen fader below it.
    static SceneController* Plain(bool withFader, float fadeSpeed = 1.0f) {
        auto* camera = SceneObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        if (withFader)
            SceneObject::Create("Fader", camera)->AddComponent<AlphaGroup>(Rect{0, 0, 1280, 720});
        auto* c = camera->AddComponent<SceneController>();
        c->FadeSpeed = fadeSpeed;
        return c;
    }
    void Start(const std::string& name, bool withFader = true, float fadeSpeed = 1.0f) {
        LoadScene([&] { scene = Plain(withFader, fadeSpeed); }, name);
        // Read only after the load, when the controller has looked for its fader; null in scenes
        // built without one. Both pointers belong to this scene, so they are not to be used after
        // a switch.
        fader = scene->Fader.Get();
    }
    void Frames(int n = 1) { Step(n, FRAME); }
    // Frames stepped until `done` holds (at most `limit`).
    int FramesUntil(const std::function<bool()>& done, int limit = 1000) {
        int n = 0;
        // The condition is tested before the first step, so the result is 0 if it already holds.
        // If it never holds the result is the limit, which then fails the caller's range check.
        while (!done() && n < limit) {
            Frames();
            ++n;
        }
        return n;
    }
    static bool In(const std::string& name) { return Scenes::ActiveName() == name; }
};

TEST_F(SceneControllerTest, StartSetsGravityFindsTheFaderAndFadesInOverTwoSeconds) {
    // Starts from another value, so the -3 below can only have been set by the controller.
    Physics::SetGravity({0, -9.81f, 0});
    Start("First");
    EXPECT_EQ(Physics::Gravity().y, -3.0f);
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->Alpha(), 1.0f);
    int frames = FramesUntil([&] { return fader->Alpha() <= 0.0f; });
    EXPECT_NEAR(frames, 100, 1);
    // One more frame after the end would push the alpha below 0 if it were not clamped.
    Frames();
    EXPECT_FALSE(fader->Interactive);
    EXPECT_EQ(fader->Alpha(), 0.0f);  // held within 0..1
}

TEST_F(SceneControllerTest, FadeOutTakesFadeSpeedSecondsAndLoadsOnlyAtFullBlack) {
    Start("First", true, 2.0f);
    // These 110 frames are 2.2 s, longer than the fade-in, which lasts two seconds at this
    // FadeSpeed too.
    Frames(110);  // the fade-in is over
    ASSERT_EQ(fader->Alpha(), 0.0f);
    scene->SwitchSceneName("Next");
    EXPECT_GT(fader->Alpha(), 0.0f);  // the first step runs at once
    // The alpha as the frame ends, just before a scene load would happen.
    Ref<AlphaGroup> f(fader);
    float last = -1;
    // The load destroys the old fader, so the hook goes through a Ref and skips it once it is
    // gone. That leaves in last the final alpha of the old scene, not that of the new scene's
    // fader.
    auto hook = Engine().AddHook(FramePhase::EndOfFrame, [&] {
        if (f) last = f->Alpha();
    });
    int frames = 0;
    while (In("First") && frames < 500) {
        Frames();
        ++frames;
    }
    // The hook captures locals by reference, so it is disconnected before they go out of scope.
    hook.Disconnect();
    EXPECT_EQ(last, 1.0f) << "loaded before the screen was black";
    EXPECT_TRUE(In("Next"));
    // Two seconds are 100 frames; the tolerance of 0.06 s is three frames.
    EXPECT_NEAR(frames * FRAME, 2.0f, 0.06f);
}

TEST_F(SceneControllerTest, ASwitchDuringTheFadeInEndsTheFadeIn) {
    // Second 1 of the fade-in, with the default and with a fade-out too slow to beat it.
    for (float speed : {1.0f, 2.0f}) {
        // At FadeSpeed 2 the fade-out adds 0.5 alpha a second, just what the fade-in takes away.
        // If both ran, the screen would never turn black and the switch would never happen.
        SCOPED_TRACE(speed);
        Start("First", true, speed);
        Frames(50);
        ASSERT_GT(fader->Alpha(), 0.4f);
        scene->SwitchSceneName("Next");
        int frames = FramesUntil([] { return In("Next"); });
        // The screen is about half covered at the switch, yet the fade-out still takes its full
        // time: 50 frames at speed 1 and 100 at speed 2.
        EXPECT_NEAR(frames * FRAME, speed, 0.06f);
    }
}

TEST_F(SceneControllerTest, ForcedOfflineLeadsNowhereButTheLoginScene) {
    Start("First");
    Frames(110);
    SceneController::ForcedOffline = true;
    scene->SwitchSceneName("SolarSystem");
    // Twice the length of the fade-out, so the load has been reached and refused by now.
    Frames(100);
    EXPECT_TRUE(In("First"));
    EXPECT_EQ(fader->Alpha(), 1.0f);  // stays covered
    EXPECT_TRUE(
        logs.Has(LogLevel::Info, "Canceled load scene 'SolarSystem'. Reason: Forced offline."));
    EXPECT_TRUE(logs.Lines(LogLevel::Error).empty());

    // The flag is still set; the login scene is the exception to it. The switch must also work
    // from the covered screen that the refusal left behind.
    scene->SwitchSceneName("LoginScreen");
    EXPECT_LT(FramesUntil([] { return In("LoginScreen"); }), 60);
    EXPECT_TRUE(SceneController::InLoginScreen());
}

TEST_F(SceneControllerTest, WithoutAFaderASwitchIsImmediateAndKeepsTheOfflineRule) {
    Start("First", false);
    scene->SwitchSceneName("Next");
    // A single frame is enough here, where a fade would need 50.
    Frames();
    EXPECT_TRUE(In("Next"));

    Start("First", false);
    SceneController::ForcedOffline = true;
    scene->SwitchSceneName("SolarSystem");
    Frames(5);
    EXPECT_TRUE(In("First"));
    EXPECT_TRUE(logs.Has("Canceled load scene 'SolarSystem'. Reason: Forced offline."));
}

TEST_F(SceneControllerTest, LoadMiniGameFollowsThePasswordChoiceAtOnce) {
    struct Case {
        const char* name;
        std::vector<Enumerations::Event> events;
        bool player;
        const char* expected;
    };
    // Only the first case has PasswordSelect among its earlier events, and only that one leads to
    // Arena. A missing player is treated like one who has not chosen a password.
    for (const Case& c : std::vector<Case>{
             {"chose a password",
              {Enumerations::Event::PlayerNameSelect, Enumerations::Event::PasswordSelect},
              true,
              "Arena"},
             {"new player", {}, true, "PasswordSelect"},
             {"name only", {Enumerations::Event::PlayerNameSelect}, true, "PasswordSelect"},
             {"no player", {}, false, "PasswordSelect"}}) {
        SCOPED_TRACE(c.name);
        Start("First");
        SceneController::ForcedOffline = true;  // not consulted
        // The model is static, so it is cleared here; otherwise the last case would run with the
        // player of the one before.
        IOController::PlayerModel.reset();
        if (c.player) {
            IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("pat");
            IOController::PlayerModel->PreviousEvents = c.events;
        }
        scene->LoadMiniGame();  // outside a frame: at once, no fade
        EXPECT_TRUE(In(c.expected));
        SceneController::ForcedOffline = false;
    }
}

TEST_F(SceneControllerTest, ReturnToLoginSwitchesOffTheSavedLoginAndClearsTheFlags) {
    Start("First");
    Frames(110);
    Preferences::SetString("SaveLogin", "true");
    Preferences::SetString("PlayerName", "pat");
    SceneController::PlayerIsValidated = SceneController::PlayerIsLoading = true;
    scene->ReturnToLogin();
    EXPECT_EQ(Preferences::GetString("SaveLogin"), "false");
    // The name stays stored; only the automatic login is switched off.
    EXPECT_EQ(Preferences::GetString("PlayerName"), "pat");
    EXPECT_FALSE(IOController::JustLoggedIn);
    EXPECT_FALSE(SceneController::PlayerIsValidated);
    EXPECT_FALSE(SceneController::PlayerIsLoading);
    // The flags and the preference have changed before the fade ends, while the old scene is still
    // active.
    EXPECT_TRUE(In("First"));  // it fades first
    EXPECT_NEAR(FramesUntil([] { return In("LoginScreen"); }) * FRAME, 1.0f, 0.06f);
}

TEST_F(SceneControllerTest, QuitAtOnceOrAfterHalfASecond) {
    Start("First");
    scene->QuitGame();
    EXPECT_TRUE(Engine().QuitRequested());

    // A quit request would still be set for the second half, whose first check expects none.
    // Running TearDown and SetUp by hand gives a fresh engine, and the framework's own TearDown
    // pairs with this SetUp.
    TearDown();
    SetUp();
    Start("First");
    ASSERT_TRUE(CallOperation(*scene, "WaitAndQuit"));
    // 24 frames are 0.48 s, just short of the half second; two more make 0.52 s.
    Frames(24);
    EXPECT_FALSE(Engine().QuitRequested());
    Frames(2);
    EXPECT_TRUE(Engine().QuitRequested());
}

TEST_F(SceneControllerTest, SwitchSceneEventBindsTheClickOrReportsAMissingButton) {
    Start("First", false);
    scene->CreateSwitchSceneEvent(nullptr, "Next");
    EXPECT_TRUE(logs.Has(LogLevel::Error, "Failed to create switch scene event."));

    auto* o = SceneObject::Create("Go");
    o->AddComponent<Sprite>(Rect{0, 0, 100, 100});
    o->AddComponent<BoxCollider>();
    auto* button = o->AddComponent<UIEventTrigger>();
    scene->CreateSwitchSceneEvent(button, "Next");
    // Fatal, and exactly one: binding must add a single handler to the button.
    ASSERT_EQ(button->onClick.size(), 1u);
    button->OnClick();
    Frames();
    EXPECT_TRUE(In("Next"));
}

TEST_F(SceneControllerTest, WebAddressesGoToTheOpenerAsOneArgumentAndNothingElseIsOpened) {
    // A stand-in opener that writes what it was given, one argument a line.
    auto out = DataDir() / "opened.txt";
    auto script = DataDir() / "opener.sh";
    {
        // The inner block closes the stream before the script is run, so its text is complete on
        // disk. The script appends one line per argument, so an address split into several
        // arguments would show as extra lines.
        std::ofstream s(script);
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out.string()
          << "'; done\n";
    }
    // Includes the execute permission, without which the script could not be started.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    SettingsValues v = Settings::Defaults();
    // The setting holds a command and an option; the option must arrive as an argument of its own,
    // ahead of the address.
    v.UrlOpener = script.string() + " --new-window";
    Settings::Set(v);

    Start("First");
    // Other schemes, an https address without a host, an empty one and one with a line break; each
    // of the six gives one warning, counted below.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/x",
                                "https://", "", "https://example.org/a\nb"})
        scene->GoToMiniGameWebsite(refused);
    // The address contains shell syntax. If it passed through a shell, touch would create the file
    // that must not exist at the end.
    const std::string url =
        "https://games.example.org/play?x=1&y=$(touch " + (DataDir() / "pwned").string() + ");z";
    ASSERT_TRUE(CallOperation(*scene, "GoToMiniGameWebsite", std::string(url)));
    // The opener is a separate process, so this waits in real time. Looking for the address with
    // its line end makes sure the line was written in full.
    ASSERT_TRUE(RunUntilReal(
        [&] { return testing_support::ReadBytes(out).find(url + "\n") != std::string::npos; }));
    // An exact match also shows that none of the refused addresses reached the opener.
    EXPECT_EQ(testing_support::ReadBytes(out), "--new-window\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(DataDir() / "pwned"));
    EXPECT_EQ(logs.Lines(LogLevel::Warning).size(), 6u) << logs.Dump();
    // A refused address never breaks the log line.
    EXPECT_TRUE(logs.HasSubstring("'https://example.org/a\\nb'"));
}

}  // namespace
