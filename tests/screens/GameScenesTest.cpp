// The game's own login scene: when its intro movie cannot be played, the error hides only the
// movie and the scene stays on screen with its controller; while it plays, its skip button
// answers the pointer.
#include "AccountScreensFixture.h"
#include "content/GameScenes.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "engine/widgets/Sprite.h"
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

namespace {

TEST_F(GameScenesTest, TheIntrosSkipButtonLightsUpUnderThePointer) {
    StartService();
    StartAtLogin(true);
    auto* skip = SceneObject::Find("SkipButton", true);
    ASSERT_NE(skip, nullptr);
    ASSERT_TRUE(WaitReal([&] { return skip->ActiveInHierarchy(); }, 10));
    auto* look = skip->GetComponent<Sprite>();
    std::string normal = look->SpriteName();
    Input::MoveMouse(CenterOfObject(*skip));
    Step(2);
    EXPECT_EQ(look->SpriteName(), normal + "Hover");
    Input::MoveMouse({20, 20});
    Step(2);
    EXPECT_EQ(look->SpriteName(), normal);
}

}  // namespace

namespace {

TEST_F(GameScenesTest, TheArenaSaysWhoIsLoggedInInTheCurrentLanguage) {
    StartService();
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("Ann");
    Scenes::Load("Arena");
    Step(2);
    auto* shown = SceneObject::Find("LoggedIn");
    ASSERT_NE(shown, nullptr);
    auto* label = shown->GetComponent<Label>();
    EXPECT_EQ(label->Text(), "Logged in as Ann");
    Localization::SetLanguage("Spanish");
    Step();
    EXPECT_EQ(label->Text(), "Sesión de Ann");
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("guest");
    Step();
    EXPECT_EQ(label->Text(), "Sesión de guest");
}

}  // namespace
