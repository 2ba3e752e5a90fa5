// The game's own login scene when its intro movie cannot be played: the error hides only the
// movie, and the scene stays on screen with its controller.
#include "AccountScreensFixture.h"
#include "content/GameScenes.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "media/VideoPlayerController.h"

using namespace engine;

namespace {

class GameScenesTest : public AccountScreensTest {
protected:
    void SetUp() override {
        AccountScreensTest::SetUp();
        content::RegisterGameScenes();
    }
    void TearDown() override {
        AccountScreensTest::TearDown();
        EXPECT_TRUE(VideoDecoder::WaitForWorkers(10.0));
    }
};

TEST_F(GameScenesTest, AMovieThatCannotBePlayedLeavesTheLoginSceneOnScreen) {
    StartService();
    StartAtLogin();
    auto* camera = SceneObject::Find("Main Camera");
    ASSERT_NE(camera, nullptr);
    auto* player = camera->GetComponentInChildren<VideoPlayer>(true);
    ASSERT_NE(player, nullptr);

    auto* movieCamera = SceneObject::Find("Movie Camera", true);
    ASSERT_NE(movieCamera, nullptr);
    VideoPlayerController::PlayVideo((DataDir() / "missing.mp4").string());
    EXPECT_TRUE(movieCamera->ActiveSelf());
    // Over as if it had ended: its black picture no longer covers the scene.
    ASSERT_TRUE(WaitReal([&] { return !movieCamera->ActiveSelf(); }, 10));
    EXPECT_TRUE(player->Owner().ActiveSelf());

    EXPECT_TRUE(camera->ActiveInHierarchy()) << "the error switched the main camera off";
    EXPECT_NE(SceneController::OfMainCamera(), nullptr);
    EXPECT_TRUE(Login().Owner().ActiveInHierarchy());
}

}  // namespace
