#include "scene/SceneController.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

bool SceneController::ForcedOffline = false;
bool SceneController::PlayerIsLoading = false;
bool SceneController::PlayerIsValidated = false;
bool SceneController::_InPlayerCreation = false;
bool SceneController::_InSolarSystem = false;
bool SceneController::_InDeepSpace = false;
bool SceneController::_InLaunchScene = false;
bool SceneController::_InSurfaceScene = false;
bool SceneController::_InLandingScene = false;
bool SceneController::_InLoginScreen = false;
bool SceneController::_InSpaceDebris = false;
bool SceneController::_InSpacePortAmerica = false;

void SceneController::SetSceneFlags(const std::string& sceneName) {
    for (bool* flag :
         {&_InPlayerCreation, &_InSolarSystem, &_InDeepSpace, &_InLaunchScene, &_InSurfaceScene,
          &_InLandingScene, &_InLoginScreen, &_InSpaceDebris, &_InSpacePortAmerica})
        *flag = false;

    struct Row {
        std::string_view name;
        bool* flag;
    };
    static const std::array<Row, 21> table{{
        {"LoginScreen", &_InLoginScreen},
        {"PasswordSelect", &_InPlayerCreation},
        {"CampaignSelect", &_InPlayerCreation},
        {"SolarSystem", &_InSolarSystem},
        {"DeepSpace", &_InDeepSpace},
        {"NewShepardLaunch", &_InLaunchScene},
        {"NewGlennLaunch", &_InLaunchScene},
        {"Wallops", &_InLaunchScene},
        {"LC-40", &_InLaunchScene},
        {"Cape Canaveral", &_InLaunchScene},
        {"SeaLaunch", &_InLaunchScene},
        {"LC-39A", &_InLaunchScene},
        {"BaikonurCosmodrome", &_InLaunchScene},
        {"GuianaSpaceCentre", &_InLaunchScene},
        {"LunarSurface", &_InSurfaceScene},
        {"MarsSurface", &_InSurfaceScene},
        {"EarthSurface", &_InSurfaceScene},
        {"NewGlennLanding", &_InLandingScene},
        {"DragonLanding", &_InLandingScene},
        {"NewShepardLanding", &_InLandingScene},
        {"SpaceDebris", &_InSpaceDebris},
    }};
    for (const Row& row : table)
        if (row.name == sceneName) {
            *row.flag = true;
            return;
        }
}

void SceneController::OnCreate() {
    SetSceneFlags(engine::Engine::Current().ActiveSceneName());
}

void SceneController::SwitchSceneName(const std::string& scene) {
    if (ForcedOffline && scene != "LoginScreen") {
        engine::Log::Info(fmt::format("Canceled load scene '{0}'. Reason: Forced offline.", scene));
        return;
    }
    engine::Scenes::Load(scene);
}

const engine::Operations& SceneController::OperationTable() {
    static const engine::Operations ops =
        engine::Operations(Component::OperationTable())
            .Add("SwitchSceneName", &SceneController::SwitchSceneName);
    return ops;
}
