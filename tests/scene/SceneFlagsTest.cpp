// The scene flags follow the name of the scene whose controller was created last.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/core/Core.h"
#include "scene/SceneController.h"

namespace {

// Adds nothing to the shared fixture and gives these tests a suite name of their own.
class SceneFlagsTest : public testing_support::EngineTest {};

TEST_F(SceneFlagsTest, ControllerSetsTheFlagOfTheActiveSceneName) {
    using Flag = bool (*)();
    struct Case {
        const char* scene;
        Flag flag;  // none: every flag clear
    };
    // Every flag is read for each scene, so one left set by the scene before is caught as well as
    // one that is missing.
    const std::vector<Flag> all = {
        &SceneController::InLoginScreen,     &SceneController::InPlayerCreation,
        &SceneController::InSolarSystem,     &SceneController::InDeepSpace,
        &SceneController::InLaunchScene,     &SceneController::InSurfaceScene,
        &SceneController::InLandingScene,    &SceneController::InSpaceDebris,
        &SceneController::InSpacePortAmerica};
    // Names have to match exactly: RocketLanding shares its ending with DragonLanding, and
    // loginscreen differs from LoginScreen only in case, yet neither sets a flag.
    for (const Case& c : std::vector<Case>{{"LoginScreen", &SceneController::InLoginScreen},
                                           {"Cape Canaveral", &SceneController::InLaunchScene},
                                           {"CampaignSelect", &SceneController::InPlayerCreation},
                                           {"MarsSurface", &SceneController::InSurfaceScene},
                                           {"DragonLanding", &SceneController::InLandingScene},
                                           {"SpaceDebris", &SceneController::InSpaceDebris},
                                           {"Arena", nullptr},
                                           {"RocketLanding", nullptr},
                                           {"loginscreen", nullptr}}) {
        SCOPED_TRACE(c.scene);
        LoadScene(
            [] { engine::SceneObject::Create("Main Camera")->AddComponent<SceneController>(); },
            c.scene);
        // Compares function addresses: the flag must be true just for the expected function. A
        // null entry equals none of them, so all nine must then be false.
        for (Flag f : all) EXPECT_EQ(f(), f == c.flag);
    }
}

}  // namespace
