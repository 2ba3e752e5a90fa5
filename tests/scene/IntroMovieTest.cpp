// The login scene's intro movie through the scene controller: music off while it plays, the
// cursor as asked, one subscription however often it is started, and everything back after it.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Core.h"
#include "engine/render/Screen.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "media/VideoPlayerController.h"
#include "scene/MusicManager.h"
#include "scene/SceneController.h"

using namespace engine;

namespace {

class IntroMovieTest : public testing_support::EngineTest {
protected:
    static constexpr float FRAME = 1.0f / 50.0f;
    SceneController* scene = nullptr;
    VideoPlayer* player = nullptr;
    AudioClipRef music = AudioClip::FromSamples("theme", std::vector<float>(48000 * 2, 0.1f));

    void SetUp() override {
        EngineTest::SetUp();
        AudioMixer::Reset();
        Cursor::Reset();
        VideoPlayerController::Stopped.Clear();
    }
    void TearDown() override {
        EngineTest::TearDown();
        EXPECT_TRUE(VideoDecoder::WaitForWorkers(10.0));
        VideoPlayerController::Stopped.Clear();
        AudioMixer::Reset();
    }
    void Start(const std::string& name) {
        LoadScene(
            [this] {
                auto* camera = SceneObject::Create("Main Camera");
                camera->SetTag("MainCamera");
                player = camera->AddComponent<VideoPlayer>();
                player->PlayOnStart = false;
                camera->AddComponent<VideoPlayerController>();
                scene = camera->AddComponent<SceneController>();
                scene->BackgroundMusic = music;
            },
            name);
        Step(1, FRAME);
    }
    static AudioSource& Music() { return *MusicManager::_AudioSource; }
    // Steps game time with the movie's frames decoded in time, until it has stopped.
    bool PlayToTheEnd(float maxSeconds) {
        for (int i = 0; i < int(maxSeconds / FRAME) && scene->MoviePlaying; ++i) {
            if (player->IsPlaying() && !player->WaitForFrame(FRAME)) return false;
            Step(1, FRAME);
        }
        return !scene->MoviePlaying;
    }
};

TEST_F(IntroMovieTest, TheLoginSceneLoadsTheCompanyLogoAndASecondStartDoesNothing) {
    Start("LoginScreen");
    ASSERT_EQ(Music().PlayCount(), 1);
    scene->PlayMovie(false);
    EXPECT_TRUE(scene->MoviePlaying);
    EXPECT_EQ(player->Source(), VideoSource::Url);
    EXPECT_EQ(player->Url(), SceneController::StreamingAssetsPath() + "/CompanyLogo.mp4");
    EXPECT_TRUE(std::filesystem::is_regular_file(player->Url()));
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FALSE(Music().IsPlaying());
    EXPECT_FALSE(Cursor::Visible());

    Step(10, FRAME);
    scene->PlayMovie(true);  // already playing: not even the cursor changes
    EXPECT_FALSE(Cursor::Visible());

    // Skipped: the one subscription brings the cursor and the music back, once.
    VideoPlayerController::StopVideo();
    EXPECT_FALSE(scene->MoviePlaying);
    EXPECT_TRUE(Cursor::Visible());
    EXPECT_EQ(Music().PlayCount(), 2);
    EXPECT_TRUE(Music().IsPlaying());
    // Another stop announces the end again: the music, already playing, runs on.
    VideoPlayerController::StopVideo();
    EXPECT_EQ(Music().PlayCount(), 2);
}

TEST_F(IntroMovieTest, ElsewhereThePlayerKeepsItsMovieAndItsEndBringsTheCursorBack) {
    Start("SolarSystem");
    const std::string clip =
        (std::filesystem::path(VANTOR_TEST_MEDIA_DIR) / "colours.mp4").string();
    player->SetUrl(clip);
    player->SetSource(VideoSource::Url);
    scene->PlayMovie(true);
    scene->PlayMovie(true);
    EXPECT_EQ(player->Url(), clip);
    EXPECT_TRUE(Cursor::Visible());
    ASSERT_TRUE(PlayToTheEnd(10.0f));
    EXPECT_TRUE(Cursor::Visible());
    EXPECT_EQ(Music().PlayCount(), 2);  // EndMovie ran once

    // A movie that fails ends the same way.
    player->SetUrl((DataDir() / "missing.mp4").string());
    scene->PlayMovie(false);
    EXPECT_FALSE(Cursor::Visible());
    ASSERT_TRUE(player->WaitUntilPrepared());
    ASSERT_TRUE(RunUntilReal([&] { return !scene->MoviePlaying; }, 10.0, FRAME));
    EXPECT_TRUE(Cursor::Visible());
}

TEST_F(IntroMovieTest, TheSubscriptionEndsWithTheControllersScene) {
    Start("LoginScreen");
    scene->PlayMovie(false);
    VideoPlayerController::StopVideo();
    LoadScene([] { SceneObject::Create("Empty"); }, "Next");
    EXPECT_FALSE(VideoPlayerController::Stopped.HasHandlers());
    VideoPlayerController::Stopped.Raise();  // nothing left to call
    EXPECT_TRUE(logs.Lines(LogLevel::Error).empty()) << logs.Dump();
}

}  // namespace
