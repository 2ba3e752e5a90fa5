// The one reset point: after a run has left the system's static state behind, the harness's
// reset gives the next test a fresh run's state.
#include <gtest/gtest.h>

#include <memory>

#include "Harness.h"
#include "scene/SceneController.h"
#include "storage/IOController.h"
#include "ui/MenuControl.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/PlayerModel.h"

namespace {

// The fixture adds nothing of its own. EngineTest's SetUp has already run the reset before the
// body starts, so the values checked at the end can only have been put there by the body.
class StaticStateTest : public testing_support::EngineTest {};

TEST_F(StaticStateTest, TheHarnessResetGivesAFreshRunsState) {
    LoadScene(
        [] {
            auto* camera = engine::SceneObject::Create("Main Camera");
            camera->AddComponent<SceneController>();
            camera->AddComponent<WebserviceController>();
            auto* menus = engine::SceneObject::Create("Menus");
            engine::SceneObject::Create("LoginMenu", menus)->AddComponent<SuperMenu>();
            menus->AddComponent<MenuControl>();
        },
        "LoginScreen");
    // Proves that there is something to clear. Without it, the later check that the menu manager's
    // instance is gone could pass because none was ever registered.
    ASSERT_TRUE(WebserviceController::Instance() && MenuControl::Instance());
    // Each value set from here on differs from the fresh one expected below. JustLoggedIn is set
    // to false because it starts as true, and the counter is set to 4 because it starts at 0.
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("Ann");
    IOController::Online = true;
    IOController::JustLoggedIn = false;
    IOController::FinishedLoadingSpaceObjects = 4;
    IOController::SpaceObjectList.emplace();
    IOController::_Path = "/somewhere/Ann/";
    SceneController::ForcedOffline = SceneController::PlayerIsLoading =
        SceneController::PlayerIsValidated = true;
    WebserviceController::_FailedAttempts = 3;
    MenuControl::CurrentSpaceObject.emplace();

    // This runs while the engine and the scene still exist. TearDown calls it again after
    // destroying the engine, so the reset has to bear being repeated.
    testing_support::ResetStaticState();
    EXPECT_FALSE(IOController::PlayerModel || IOController::Online ||
                 IOController::SpaceObjectList);
    EXPECT_TRUE(IOController::JustLoggedIn);
    EXPECT_EQ(IOController::FinishedLoadingSpaceObjects, 0);
    EXPECT_EQ(IOController::_Path, "");
    EXPECT_FALSE(SceneController::ForcedOffline || SceneController::PlayerIsLoading ||
                 SceneController::PlayerIsValidated || SceneController::InLoginScreen());
    EXPECT_EQ(WebserviceController::_FailedAttempts, 0);
    EXPECT_FALSE(MenuControl::LoginMenu || MenuControl::_Instance ||
                 MenuControl::CurrentSpaceObject || !MenuControl::AllMenus().empty());
}

}  // namespace
