/*
 * Plays short movies in built scenes and checks what the controller and the clip-by-clip material
 * show at given moments. Game time moves in fixed steps, and while a player is playing the Run
 * helpers wait for its decoded frame before stepping, so results follow game time and not decoding
 * speed. The controller is driven through static calls that reach the scene's one instance, and
 * its static Stopped event is counted; the material is checked through its list of players and
 * current index. Tests take a first step before they rely on bound buttons or started players, and
 * decoder workers must be finished when a test ends.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Harness.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Surfaces.h"
#include "engine/video/VideoDecoder.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Sprite.h"
#include "media/PlayVideoMaterial.h"
#include "media/VideoPlayerController.h"

using namespace engine;

namespace {

// Spans passed to Run are multiples of this, so 4.9 s is 98 steps and 0.15 s is 3.
constexpr float STEP = 0.05f;

std::string TestClip() {
    return (std::filesystem::path(VANTOR_TEST_MEDIA_DIR) / "colours.mp4").string();
}

class MediaTest : public testing_support::EngineTest {
protected:
    // Stopped is static and outlives the test, while its handlers capture the fixture; a handler
    // left behind would call into a destroyed object.
    void TearDown() override {
        EngineTest::TearDown();
        EXPECT_TRUE(VideoDecoder::WaitForWorkers(10.0));
        VideoPlayerController::Stopped.Clear();
    }
};

// The intro-movie setup of a scene: the controller and its player on the main camera's object,
// a video camera, and a skip panel holding the skip button.
class ControllerTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        VideoPlayerController::Stopped.Clear();
        LoadScene([this] { Build(); });
        // Added after the scene is loaded, so that the counter starts with the finished scene.
        VideoPlayerController::Stopped.Add([this] { ++stopped; });
    }
    void Build(bool allowSkipping = true) {
        auto* main = SceneObject::Create("Main Camera");
        main->AddComponent<Camera>();
        player = main->AddComponent<VideoPlayer>();
        // Leaves the start to the controller, so that a test decides when the movie begins.
        player->PlayOnStart = false;
        controller = main->AddComponent<VideoPlayerController>();
        controller->_AllowSkipping = allowSkipping;
        auto* cam = SceneObject::Create("Video Camera");
        videoCamera = cam->AddComponent<Camera>();
        videoCamera->Depth = 10;
        // Camera and panel begin switched off, so CameraShown and PanelShown turn true only if the
        // controller switches them on.
        cam->SetActive(false);
        auto* panel = SceneObject::Create("Skip Panel");
        controller->SkipButtonPanel = panel->AddComponent<Panel>();
        panel->SetActive(false);
        auto* button = SceneObject::Create("Skip", panel);
        button->AddComponent<Sprite>(Rect{1100, 620, 160, 80});
        // Deliberately not the sprite's 160 by 80, so that a test can see the collider being
        // fitted to the picture.
        box = button->AddComponent<BoxCollider>(Vector3{10, 10, 1});
        skip = button->AddComponent<UIEventTrigger>();
        controller->VideoCamera = videoCamera;
        controller->SkipButton = skip;
    }
    bool CameraShown() const { return videoCamera->Owner().ActiveSelf(); }
    bool PanelShown() const { return controller->SkipButtonPanel->Owner().ActiveSelf(); }
    // Game time in steps, each after the frame it shows has been decoded.
    void Run(float seconds) {
        // Rounds to the nearest count, as a float quotient just below a whole number would
        // otherwise lose a step.
        for (int i = 0; i < int(seconds / STEP + 0.5f); ++i) {
            // A failed ASSERT leaves only this helper; the calling test goes on with the failure
            // recorded.
            if (player->IsPlaying()) ASSERT_TRUE(player->WaitForFrame(STEP));
            Step(1, STEP);
        }
    }

    VideoPlayer* player = nullptr;
    VideoPlayerController* controller = nullptr;
    Camera* videoCamera = nullptr;
    UIEventTrigger* skip = nullptr;
    BoxCollider* box = nullptr;
    // Number of Stopped events since SetUp; tests compare it to show that one movie raises the
    // event once.
    int stopped = 0;
};

// Looping keeps the clip, about one second long, going past the five-second mark; without it the
// movie would end before the panel is due.
TEST_F(ControllerTest, SkipPanelAppearsAfterFiveSecondsAndSkippingStopsOnce) {
    Step(1, STEP);  // first frame: the skip button is bound
    player->SetLooping(true);
    VideoPlayerController::PlayVideo(TestClip());
    EXPECT_TRUE(CameraShown());
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(player->Source(), VideoSource::Url);
    Run(4.9f);
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(player->IsPlaying());  // a looping clip never stops the movie at its end
    EXPECT_EQ(stopped, 0);
    // Brings the total to 5.05 s, just past the five seconds.
    Run(0.15f);
    EXPECT_TRUE(PanelShown());
    // The touch area now matches the button's picture.
    EXPECT_EQ(box->Size.x, 160);
    EXPECT_EQ(box->Size.y, 80);
    // Fires the trigger directly without a touch, which is why the collider's size is checked on
    // its own above.
    skip->OnClick();
    EXPECT_FALSE(CameraShown());
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(stopped, 1);
    // Gives a late second Stopped time to show up.
    Run(1.0f);
    EXPECT_EQ(stopped, 1);
}

TEST_F(ControllerTest, TheDelayedRevealEndsWithItsMovie) {
    Step(1, STEP);
    VideoPlayerController::PlayVideo(TestClip());
    Run(0.5f);
    // Stopped before its time: no panel after the movie has gone.
    VideoPlayerController::StopVideo();
    EXPECT_FALSE(controller->SkipRevealPending());
    // Far beyond the five seconds, so a reveal left over from the stopped movie would have shown
    // the panel.
    Run(6.0f);
    EXPECT_FALSE(PanelShown());
    // A movie started during another's wait gets its own full wait.
    player->SetLooping(true);
    VideoPlayerController::PlayVideo(TestClip());
    Run(3.0f);
    // The same file plays on without loading again, yet the wait for the panel starts anew. If the
    // first wait still ran, the panel would show 2 s from here.
    VideoPlayerController::PlayVideo(TestClip());
    Run(4.0f);  // 7 s after the first start, 4 s after the second
    EXPECT_FALSE(PanelShown());
    Run(1.1f);
    EXPECT_TRUE(PanelShown());
}

// The flag is changed before the first step. The camera check at the end proves the movie is still
// on, so the panel is not missing merely because playback stopped.
TEST_F(ControllerTest, WithoutSkippingThePanelNeverShows) {
    controller->_AllowSkipping = false;
    Step(1, STEP);
    player->SetLooping(true);
    VideoPlayerController::PlayVideo(TestClip());
    Run(6.0f);
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(CameraShown());
}

// Without looping, the clip's end falls between 0.9 s and 1.1 s. The last 6 s show that the
// pending reveal went with the movie.
TEST_F(ControllerTest, TheEndOfTheMovieStopsIt) {
    Step(1, STEP);
    VideoPlayerController::PlayVideo(TestClip());
    Run(0.9f);
    EXPECT_EQ(stopped, 0);
    Run(0.2f);
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(CameraShown());
    EXPECT_FALSE(PanelShown());
    Run(6.0f);
    EXPECT_FALSE(PanelShown());
}

TEST_F(ControllerTest, PlayingTheSameFileGoesOnAndAnotherSourceLoadsFirst) {
    Step(1, STEP);
    player->SetLooping(true);
    VideoPlayerController::PlayVideo(TestClip());
    Run(0.5f);
    VideoPlayerController::PlayVideo(TestClip());
    // The tolerance covers rounding in the sum of ten steps.
    EXPECT_NEAR(player->Time(), 0.5, 1e-4);  // not loaded again
    auto copy = DataDir() / "copy.mp4";
    std::filesystem::copy_file(TestClip(), copy);
    // The copy has the same bytes under another path, so it is the path that decides whether a
    // movie is loaded again. Time is read with no step in between.
    VideoPlayerController::PlayVideo(copy.string());
    EXPECT_EQ(player->Time(), 0.0);
    EXPECT_EQ(player->Url(), copy.string());
    // After a clip, the same address loads again.
    auto clip = VideoClip::FromFile(TestClip());
    VideoPlayerController::PlayVideo(clip);
    EXPECT_EQ(player->Source(), VideoSource::VideoClip);
    Run(0.3f);
    VideoPlayerController::PlayVideo(clip);
    EXPECT_NEAR(player->Time(), 0.3, 1e-4);
    // This path was the last one played by address, but a clip has been the source since, so it
    // starts from 0 instead of going on.
    VideoPlayerController::PlayVideo(copy.string());
    EXPECT_EQ(player->Source(), VideoSource::Url);
    EXPECT_EQ(player->Time(), 0.0);
}

// Damaged copies of the login screen's movie, as a broken or tampered install has them.
struct DamagedMovie {
    // Also becomes the end of the test's name, where gtest accepts only letters, digits and
    // underscores.
    const char* name;
    long keep;         // bytes of the real movie kept; -1: no file at all
    const char* text;  // or this text in its place
};

class DamagedMovies : public ControllerTest, public ::testing::WithParamInterface<DamagedMovie> {};

// A movie that fails ends as one that ended: camera and skip panel hidden, Stopped once, its
// player's object left on so the next movie plays.
TEST_P(DamagedMovies, EndTheMovieAsItsEndWould) {
    const auto& c = GetParam();
    auto bad = DataDir() / "CompanyLogo.mp4";
    // With keep at -1 nothing is written and the path leads nowhere; with 0 the file holds just
    // the text, which may be empty.
    if (c.keep >= 0) {
        std::ifstream in(
            std::filesystem::path(VANTOR_DEFAULT_CONTENT_DIR) / "StreamingAssets/CompanyLogo.mp4",
            std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Makes sure the 7870 bytes kept by the cut-short case really are less than the whole
        // movie.
        ASSERT_GT(bytes.size(), 10000u);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the player opens it.
        std::ofstream(bad, std::ios::binary) << bytes.substr(0, std::size_t(c.keep)) << c.text;
    }
    Step(1, STEP);
    VideoPlayerController::PlayVideo(bad.string());
    // The failure does not surface inside PlayVideo: at this point the movie still counts as
    // begun.
    EXPECT_TRUE(CameraShown());
    player->WaitUntilPrepared();
    ASSERT_TRUE(RunUntil([&] { return stopped > 0; }, 5.0f, STEP));
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(CameraShown());
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(controller->SkipRevealPending());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(player->Owner().ActiveSelf());
    // One failure gives one error line; a repeat in later steps would break this.
    ASSERT_EQ(logs.Lines(LogLevel::Error).size(), 1u) << logs.Dump();

    // The next movie plays on the same player.
    VideoPlayerController::PlayVideo(TestClip());
    Run(0.5f);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(CameraShown());
    EXPECT_GT(player->Time(), 0.0);
    EXPECT_EQ(stopped, 1);
}

INSTANTIATE_TEST_SUITE_P(Movies, DamagedMovies,
                         ::testing::Values(DamagedMovie{"missing", -1, ""},
                                           DamagedMovie{"empty", 0, ""},
                                           DamagedMovie{"cutShort", 7870, ""},
                                           DamagedMovie{"notAMovie", 0, "not a movie at all"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, OneControllerPerSceneAndNoneMeansAnError) {
    // The newcomer is the one that goes: after the next step only the first controller is found,
    // so this pointer must not be used from then on.
    auto* second = SceneObject::Create("Other")->AddComponent<VideoPlayerController>();
    EXPECT_TRUE(logs.Has("Only one video player per scene"));
    Step(1, STEP);
    EXPECT_EQ(SceneObject::FindComponents<VideoPlayerController>().size(), 1u);
    EXPECT_EQ(VideoPlayerController::Instance, controller);
    (void)second;
    // Takes the controller's whole object away, the player included, and must leave Instance
    // empty.
    DestroyNow(&controller->Owner());
    EXPECT_FALSE(VideoPlayerController::Instance);
    logs.Clear();
    // Four static calls without a controller: each logs the error once and raises no Stopped.
    VideoPlayerController::PlayVideo();
    VideoPlayerController::PlayVideo(TestClip());
    VideoPlayerController::SetVideo(TestClip());
    VideoPlayerController::StopVideo();
    EXPECT_EQ(logs.Count("No video player controller!"), 4);
    EXPECT_EQ(stopped, 0);
}

TEST_F(ControllerTest, TheMovieFillsTheVideoCamera) {
    auto renderer = Renderer::CreateOffscreen(160, 120);
    ASSERT_TRUE(renderer);
    renderer->AttachTo(Engine());
    Step(1, STEP);
    VideoPlayerController::PlayVideo(TestClip());
    Run(0.25f);  // frame 2: blue
    auto frame = renderer->ReadFrame();
    // First byte of the middle pixel, at three bytes a pixel: row 60, column 80 gives (60 * 160 +
    // 80) * 3 = 29040. The limits of 8 and 247 leave room for the rounding of video colours.
    auto at = (std::size_t(60) * 160 + 80) * 3;
    EXPECT_LE(frame.pixels[at], 8);
    EXPECT_LE(frame.pixels[at + 1], 8);
    EXPECT_GE(frame.pixels[at + 2], 247);
    // The renderer goes out of scope here, before TearDown, so it must let go of the engine first.
    renderer->Detach();
}

// Clips one after another on a surface.
class MaterialTest : public MediaTest {
protected:
    // The entries come from the same file and look alike, so the tests follow the index of the
    // current player, not the picture.
    void Make(int clips, bool loop) {
        LoadScene([&] {
            auto* o = SceneObject::Create("Screen");
            surface = o->AddComponent<PictureSurface>(Rect{0, 0, 64, 48});
            material = o->AddComponent<PlayVideoMaterial>();
            for (int i = 0; i < clips; ++i)
                material->VideoClips.push_back(VideoClip::FromFile(TestClip()));
            material->Loop = loop;
        });
    }
    // Needs a non-empty player list, which exists only after the first step; Run checks for that
    // before calling.
    VideoPlayer* Current() { return material->_VideoPlayers[material->_CurrentVideoPlayer].Get(); }
    // Steps until `seconds` of game time have passed, noting each clip that starts.
    void Run(float seconds) {
        for (int i = 0; i < int(seconds / STEP + 0.5f); ++i) {
            if (!material->_VideoPlayers.empty() && Current()->IsPlaying())
                ASSERT_TRUE(Current()->WaitForFrame(STEP));
            Step(1, STEP);
            if (material->_VideoPlayers.empty()) continue;
            // Notes an index when it differs from the last one and its player is playing. After a
            // final clip without looping the index returns to 0 with nothing playing, so the list
            // stays 0, 1, 2.
            if (played.empty() || played.back() != material->_CurrentVideoPlayer)
                if (Current()->IsPlaying()) played.push_back(material->_CurrentVideoPlayer);
        }
    }
    PictureSurface* surface = nullptr;
    PlayVideoMaterial* material = nullptr;
    std::vector<int> played;
};

TEST_F(MaterialTest, ThreeClipsInALoop) {
    Make(3, true);
    Step(1, STEP);  // start: the players are made and the first one plays
    ASSERT_EQ(material->_VideoPlayers.size(), 3u);
    // The first clip began in the step above, outside Run, so it is entered by hand; Run then sees
    // 0 as the last entry and does not repeat it.
    played.push_back(0);
    Run(4.6f);
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_TRUE(material->IsPlaying());
    // The surface shows the current clip's picture.
    EXPECT_EQ(surface->Source().rgba, Current()->Picture()->rgba.data());
}

// Four seconds outlast three clips of about one second. At the end the index is back at 0 and that
// player is disabled.
TEST_F(MaterialTest, WithoutTheLoopTheLastClipEndsIt) {
    Make(3, false);
    Step(1, STEP);
    played.push_back(0);
    Run(4.0f);
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(material->_CurrentVideoPlayer, 0);
    EXPECT_FALSE(material->IsPlaying());
    EXPECT_FALSE(material->_VideoPlayers[0]->Enabled());
}

TEST_F(MaterialTest, PausingAndResumingGoesOnWhereItWas) {
    Make(1, true);
    Step(1, STEP);
    Run(0.35f);
    material->SetIsPaused(true);
    EXPECT_TRUE(material->IsPaused());
    Run(1.0f);
    EXPECT_FALSE(material->IsPlaying());
    // The starting step does not advance the clip, so seven steps give 0.35 s, and the paused
    // second adds nothing. Two more steps after resuming make 0.45 s.
    EXPECT_NEAR(Current()->Time(), 0.35, 1e-4);
    material->SetIsPaused(false);
    Run(0.1f);
    EXPECT_TRUE(material->IsPlaying());
    EXPECT_NEAR(Current()->Time(), 0.45, 1e-4);
}

TEST_F(MaterialTest, NoClipsNothingPlays) {
    Make(0, true);
    Step(3, STEP);
    EXPECT_TRUE(material->_VideoPlayers.empty());
    EXPECT_FALSE(material->IsPlaying());
    // Three steps but one error: the empty list is reported once, not per step.
    EXPECT_EQ(logs.Lines(LogLevel::Error).size(), 1u);
}

}  // namespace
