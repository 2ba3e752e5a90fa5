#pragma once
// The game's scenes, built in code in the 1280 x 720 interface space: "LoginScreen" (login, new
// player, password reset, language selection, audio settings, alert, yes/no, the intro movie
// with its skip button, the menu music), "PasswordSelect" and "Arena" (navigation, high scores,
// audio settings, alert, yes/no, the periodic session check).
namespace engine {
class Renderer;
class SceneObject;
}  // namespace engine

namespace content {

// Registers the three scenes and the mini-game's (the interface images are drawn on the first
// build).
void RegisterGameScenes();

void BuildLoginScreen();
void BuildPasswordSelect();
void BuildArena();

// The colours of the controls drawn without images (text fields, toggles, sliders).
void ApplyControlStyle(engine::Renderer& renderer);

// The look over a built menu tree: hover and pressed images for every button, click sounds on
// the effects group, a panel card behind each menu's middle part.
void ApplyTheme(engine::SceneObject& root);

}  // namespace content
