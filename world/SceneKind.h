#pragma once
// The kind of scene the game is in (the login scene, a player-creation scene, a launch site, ...),
// from the scene's name. The scene controller sets it when it is created and publishes it as its
// InLoginScreen, InPlayerCreation and the rest; it lives here, beside the scene names, so that
// the menu manager and anything else below the scene controller can read it.
#include <string>

enum class SceneKind {
    None,
    LoginScreen,
    PlayerCreation,
    SolarSystem,
    DeepSpace,
    LaunchScene,
    SurfaceScene,
    LandingScene,
    SpaceDebris,
    SpacePortAmerica,  // no scene name has it
};

namespace SceneKinds {

// The kind of the scene named `sceneName`, spelled exactly; None for any other name.
SceneKind Of(const std::string& sceneName);
// The kind last set (None in a fresh run).
SceneKind Current();
void SetCurrent(SceneKind kind);

}  // namespace SceneKinds
