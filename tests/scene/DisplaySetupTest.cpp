// The display setup components: the aspect ratio kept with black bars, the click animation of
// the cursor, the per-scene shadow settings and faster game time.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/core/Core.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/widgets/AlphaGroup.h"
#include "scene/CustomCursor.h"
#include "scene/FixResolution.h"
#include "scene/QualitySettingManager.h"
#include "scene/SceneController.h"
#include "scene/SpeedUpGame.h"

using namespace engine;

namespace {

// Each test builds a small scene with one display component, steps the engine by fixed frame
// lengths and compares engine-wide state: the camera viewport and rendered pixels, the cursor
// image, the shadow settings or the clock. The cursor and the quality settings are static, so
// SetUp resets both before each test. Steps have a chosen length, so the expected durations can be
// counted in frames.
class DisplaySetupTest : public testing_support::EngineTest {
protected:
    static constexpr float FRAME = 1.0f / 50.0f;
    void SetUp() override {
        EngineTest::SetUp();
        Cursor::Reset();
        QualitySettings::Reset();
    }
};

TEST_F(DisplaySetupTest, ViewportsKeepSixteenByNineWithABlackBackgroundCamera) {
    struct Case {
        int width, height;
        Rect viewport;
        bool bars;
    };
    // A full-height 16:9 picture on 2560 x 1080 is 1920 wide: 1920 / 2560 = 0.75, and the
    // remaining quarter splits into two bars of 0.125. For 1440 x 1080 the height is 810, again
    // 0.75. 1366 x 768 is only nearly 16:9 (1.7786 against 1.7778) and must still count as
    // matching.
    for (const Case& c : std::vector<Case>{{1920, 1080, {0, 0, 1, 1}, false},
                                           {1366, 768, {0, 0, 1, 1}, false},
                                           {2560, 1080, {0.125f, 0, 0.75f, 1}, true},
                                           {1440, 1080, {0, 0.125f, 1, 0.75f}, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto frame = Renderer::CreateOffscreen(c.width, c.height);
        Camera* camera = nullptr;
        LoadScene([&] {
            auto* o = SceneObject::Create("Main Camera");
            o->SetTag("MainCamera");
            camera = o->AddComponent<Camera>();
            o->AddComponent<FixResolution>();
        });
        EXPECT_NEAR(camera->Viewport.x, c.viewport.x, 1e-4);
        EXPECT_NEAR(camera->Viewport.y, c.viewport.y, 1e-4);
        EXPECT_NEAR(camera->Viewport.width, c.viewport.width, 1e-4);
        EXPECT_NEAR(camera->Viewport.height, c.viewport.height, 1e-4);
        SceneObject* background = SceneObject::Find("BackgroundCamera");
        // A fatal check, since the block below dereferences the pointer whenever bars are
        // expected.
        ASSERT_EQ(background != nullptr, c.bars);
        if (c.bars) {
            auto* b = background->GetComponent<Camera>();
            EXPECT_EQ(FixResolution::_BackgroundCamera, b);
            // The value is minus two to the power of 31, which a float holds exactly. It puts this
            // camera before the scene's camera in the draw order, so its clear cannot wipe the
            // picture.
            EXPECT_EQ(b->Depth, -2147483648.0f);
            // With an empty mask the camera draws no objects; its clear to black is its whole
            // contribution.
            EXPECT_EQ(b->CullingMask, 0u);
            EXPECT_EQ(b->Clear, CameraClear::SolidColor);
            EXPECT_EQ(b->Background.r + b->Background.g + b->Background.b, 0.0f);
            EXPECT_EQ(Camera::DrawOrder().front(), b);
        }
        // The interface scales to the picture area between the bars.
        // Cut toward zero: 0.75 of 1080 is 809 with the ratio written to six decimals.
        EXPECT_EQ(FixResolution::ScreenHeight(), int(camera->Viewport.height * float(c.height)));
        EXPECT_NEAR(FixResolution::ScreenHeight(), c.viewport.height * c.height, 1.0f);
        // The interface scale is the picture height over 720, not the window height: 810 / 720 is
        // 1.125 in both cases with bars. The tolerance of 1 absorbs the cut to 809.
        EXPECT_NEAR(camera->InterfaceScale() * 720.0f, FixResolution::ScreenHeight(), 1.0f);

        // The picture really is black outside the viewport and the scene's colour inside.
        camera->Background = Color{1, 0, 0, 1};
        frame->Render();
        Image pixels = frame->ReadFrame();
        // Pixels are three bytes each, stored row by row, so this index is the first byte, red, of
        // pixel (x, y).
        auto red = [&](int x, int y) { return pixels.pixels[(y * pixels.width + x) * 3]; };
        EXPECT_EQ(red(c.width / 2, c.height / 2), 255);
        // The bars are 320 pixels wide at 2560 x 1080 and 135 high at 1440 x 1080, so a pixel two
        // in from the corner lies inside a bar either way.
        EXPECT_EQ(red(2, 2), c.bars ? 0 : 255);
        // Replaces the scene while this case's frame still exists, so the next case starts without
        // these cameras.
        LoadScene([] {}, "Empty");
    }
}

TEST_F(DisplaySetupTest, HoldingAButtonCyclesTheImagesAndReleasingRestoresTheCursor) {
    CustomCursor* cursor = nullptr;
    LoadScene([&] {
        cursor = SceneObject::Create("Cursor")->AddComponent<CustomCursor>();
        cursor->VantorCursor = "vantor";
        cursor->CursorAnimation = {"c0", "c1", "c2", "c3"};
    });
    // 300 frames a second: 1/30 s is ten frames.
    const float dt = 1.0f / 300.0f;
    // One frame before any press lets the component set the normal cursor.
    Step(1, dt);
    EXPECT_EQ(Cursor::ImageName(), "vantor");
    EXPECT_EQ(Cursor::HotSpot().x + Cursor::HotSpot().y, 0.0f);
    Input::PressMouse(0);
    std::vector<std::string> seen;
    // Fifty frames at ten per image are enough for the four images and the first one again.
    for (int i = 0; i < 50; ++i) {
        Step(1, dt);
        seen.push_back(Cursor::ImageName());
    }
    // Collapses the samples into runs of equal names with their lengths, so that order and holding
    // time can be checked separately.
    std::vector<std::pair<std::string, int>> runs;
    for (auto& s : seen)
        if (runs.empty() || runs.back().first != s)
            runs.push_back({s, 1});
        else
            ++runs.back().second;
    // Fatal, because the checks below index up to runs[4].
    ASSERT_GE(runs.size(), 5u);
    EXPECT_EQ(runs[0].first, "c0");
    EXPECT_EQ(runs[1].first, "c1");
    EXPECT_EQ(runs[3].first, "c3");
    EXPECT_EQ(runs[4].first, "c0");  // round again
    // The first and last runs are left out because the sampling window may cut them short. One
    // frame of tolerance allows for rounding in the summed frame times.
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_NEAR(runs[i].second, 10, 1);

    Input::ReleaseMouse(0);
    Step(1, dt);
    EXPECT_EQ(Cursor::ImageName(), "vantor");
    // Twenty frames are two image periods, so a cycle still running after the release would show
    // up here.
    Step(20, dt);
    EXPECT_EQ(Cursor::ImageName(), "vantor");

    // Another cursor in use: no animation starts.
    cursor->OtherCursorInUse = true;
    Input::PressMouse(1);
    // Fifteen frames are longer than one image period, so a late start would be noticed as well.
    Step(15, dt);
    EXPECT_EQ(Cursor::ImageName(), "vantor");
    Input::ReleaseMouse(1);
    cursor->OtherCursorInUse = false;
    Step(1, dt);

    // Switched off mid-animation: the normal cursor comes back and nothing animates any more.
    Input::PressMouse(2);
    Step(1, dt);
    EXPECT_EQ(Cursor::ImageName(), "c0");
    cursor->EnableCursorAnimation(false);
    // Checked without a step in between: switching off restores the cursor inside the call. The
    // button stays down through the next twenty frames, and holding it must not start the cycle
    // again.
    EXPECT_EQ(Cursor::ImageName(), "vantor");
    Step(20, dt);
    EXPECT_EQ(Cursor::ImageName(), "vantor");
    Input::ReleaseMouse(2);
}

TEST_F(DisplaySetupTest, AtFiftyFramesASecondEachImageHoldsTheFirstFrameAfterAThirtieth) {
    LoadScene([&] {
        auto* cursor = SceneObject::Create("Cursor")->AddComponent<CustomCursor>();
        cursor->VantorCursor = "vantor";
        cursor->CursorAnimation = {"c0", "c1", "c2", "c3"};
    });
    Step(1, FRAME);
    Input::PressMouse(0);
    std::string seen;
    for (int i = 0; i < 10; ++i) {
        Step(1, FRAME);
        // Drops the leading "c" and keeps the digit, giving one character per frame.
        seen += Cursor::ImageName().substr(1);
    }
    // The time beyond 1/30 s is not carried over to the next image. If it were, the third image
    // would last a single frame and the string would begin 0011233.
    EXPECT_EQ(seen, "0011223300");  // 1/30 s is past after two frames of 1/50 s
    Input::ReleaseMouse(0);
    Step(1, FRAME);
    EXPECT_EQ(Cursor::ImageName(), "vantor");
}

TEST_F(DisplaySetupTest, ACursorWithoutAnimationImagesOnlySetsTheNormalOne) {
    CustomCursor* cursor = nullptr;
    LoadScene([&] {
        cursor = SceneObject::Create("Cursor")->AddComponent<CustomCursor>();
        cursor->VantorCursor = "vantor";
    });
    Step(1, FRAME);
    EXPECT_EQ(Cursor::ImageName(), "vantor");
    // With no images to cycle, the component switches itself off once it has set the normal
    // cursor.
    EXPECT_FALSE(cursor->Enabled());
}

TEST_F(DisplaySetupTest, ShadowSettingsFollowTheSceneAndThePlatform) {
    auto asset = QualitySettingAsset::Load("Quality/QualitySettings");
    ASSERT_TRUE(asset) << logs.Dump();
    QualitySettingProfile mine{ShadowQuality::HardOnly, 42.0f, ShadowResolution::VeryHigh,
                               Platform::Current()};
    QualitySettingProfile later{ShadowQuality::Disable, 7.0f, ShadowResolution::Low,
                                Platform::Current()};
    // A profile for a platform that is never the current one: Web, or IOS when the run itself is
    // on Web.
    QualitySettingProfile elsewhere{
        ShadowQuality::All, 999.0f, ShadowResolution::High,
        Platform::Current() == PlatformKind::Web ? PlatformKind::IOS : PlatformKind::Web};
    // Two of the three profiles match, with the foreign one between them. The matches are applied
    // in list order, distance 42 and then 7, which explains the two log lines and the final
    // values.
    asset->settings.push_back({"Mine", {mine, elsewhere, later}});
    asset->settings.push_back({"Theirs", {elsewhere}});
    auto shared = std::make_shared<const QualitySettingAsset>(*asset);
    auto build = [shared] {
        SceneObject::Create("Quality")->AddComponent<QualitySettingManager>()->qualityAsset =
            shared;
    };

    LoadScene(build, "Mine");
    Step(3, FRAME);
    EXPECT_EQ(logs.Count("Checking"), 1);  // once, not every frame
    EXPECT_EQ(logs.Count("Apply Settings!"), 2);
    EXPECT_EQ(QualitySettings::ShadowDistance(), 7.0f);  // the last match stays in force
    EXPECT_EQ(QualitySettings::Shadows(), ShadowQuality::Disable);

    logs.Clear();
    LoadScene(build, "Theirs");
    Step(2, FRAME);
    EXPECT_EQ(logs.Count("Checking"), 1);
    EXPECT_EQ(logs.Count("Apply Settings!"), 0);
    // Nothing matched in this scene, so the distance set in the scene before stays; the manager
    // does not reset it.
    EXPECT_EQ(QualitySettings::ShadowDistance(), 7.0f);

    logs.Clear();
    // Neither entry added above has this name, so the single match must come from the loaded file.
    LoadScene(build, "LunarSurface");  // from the game's own asset
    Step(1, FRAME);
    EXPECT_EQ(logs.Count("Apply Settings!"), 1);
    EXPECT_EQ(QualitySettings::Shadows(), Platform::Current() == PlatformKind::Linux
                                              ? ShadowQuality::All
                                              : QualitySettings::Shadows());

    logs.Clear();
    // Without an asset the manager still logs its check, and that must be the only entry: no error
    // and no crash.
    LoadScene([] { SceneObject::Create("Quality")->AddComponent<QualitySettingManager>(); });
    Step(1, FRAME);
    EXPECT_EQ(logs.Count("Checking"), 1);
    EXPECT_EQ(logs.Entries().size(), 1u);

    // A file that cannot be read gives an empty result and a log line containing the name passed
    // as second argument.
    EXPECT_FALSE(QualitySettingAsset::FromJson(R"({"settings":[{"SceneName":"X","profiles":[
        {"shadowsType":"Soft","shadowDis":1,"shadowRes":"Low","platform":"Linux"}]}]})",
                                               "test"));
    EXPECT_TRUE(logs.HasSubstring("Quality settings test couldn't be read"));
}

TEST_F(DisplaySetupTest, FasterGameTimeShortensTheFadeInRealTime) {
    AlphaGroup* fader = nullptr;
    LoadScene([&] {
        SceneObject::Create("Speed")->AddComponent<SpeedUpGame>();
        auto* camera = SceneObject::Create("Main Camera");
        fader = SceneObject::Create("Fader", camera)->AddComponent<AlphaGroup>();
        camera->AddComponent<SceneController>();
    });
    const double start = Time::RealTime();
    int frames = 0;
    // The frame limit ends the loop if the fade never finishes; the time check below then fails
    // instead of the test hanging.
    while (fader->Alpha() > 0.0f && frames < 500) {
        Step(1, FRAME);
        ++frames;
    }
    EXPECT_EQ(Time::Scale(), 1.2f);
    // The fade lasts 2 s of game time. A frame of 0.02 s advances game time by 0.024 s, so it
    // takes about 84 frames, or 1.68 s of real time, against the expected 1.667.
    EXPECT_NEAR(Time::RealTime() - start, 2.0 / 1.2, 0.05);
}

}  // namespace
