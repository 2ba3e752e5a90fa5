#pragma once
// The scene's controller, on the main camera's object: which kind of scene is active (flags set
// from the active scene's name when the controller is created) and the login state that
// carries across scenes. Scene changes go through SwitchSceneName.
//
// For now the switch loads at once; the fades, music and movie come later around these flags.
#include <string>

#include "engine/core/Component.h"

class SceneController : public engine::Component {
public:
    // Login state, for the whole run. While ForcedOffline is set, a switch loads nothing but
    // the login scene.
    static bool ForcedOffline;
    static bool PlayerIsLoading;
    static bool PlayerIsValidated;

    // Which kind of scene the controller created last belongs to; at most one is set.
    static bool InLoginScreen() { return _InLoginScreen; }
    static bool InPlayerCreation() { return _InPlayerCreation; }
    static bool InSolarSystem() { return _InSolarSystem; }
    static bool InDeepSpace() { return _InDeepSpace; }
    static bool InLaunchScene() { return _InLaunchScene; }
    static bool InSurfaceScene() { return _InSurfaceScene; }
    static bool InLandingScene() { return _InLandingScene; }
    static bool InSpaceDebris() { return _InSpaceDebris; }
    static bool InSpacePortAmerica() { return _InSpacePortAmerica; }

    // Loads `scene`, replacing the current one (at the end of the frame when asked during one).
    void SwitchSceneName(const std::string& scene);

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

    // Clears the nine flags and sets the one that belongs to `sceneName`.
    static void SetSceneFlags(const std::string& sceneName);

protected:
    void OnCreate() override;

private:
    static bool _InPlayerCreation;
    static bool _InSolarSystem;
    static bool _InDeepSpace;
    static bool _InLaunchScene;
    static bool _InSurfaceScene;
    static bool _InLandingScene;
    static bool _InLoginScreen;
    static bool _InSpaceDebris;
    static bool _InSpacePortAmerica;
};
