#pragma once
// The widget trees of the shared dialogs and the arena's menus, in the 1280 x 720 interface
// space, with the names their controllers bind:
//
//   AlertMenu          MenuLabel "Message", MenuButton "Close"              (closed at start)
//   YesNoMenu          YesNoLabel "Question", YesNoInputLabel "Input", "Yes", "No" (closed)
//   AudioSettingsMenu  "MusicSlider", "SfxSlider", CloseButton "Close"       (closed)
//   HighscoreMenu      "HighScore1Label/Names/Scores", "HighScore2...", "Left", "Right",
//                      CloseButton "Close"                                   (closed)
//   NavigationMenu     "AudioSettingsButton", "ChangeAccountButton", "QuitButton" (open)
#include "engine/core/SceneObject.h"

namespace content {

engine::SceneObject* AlertMenuLayout(engine::SceneObject* parent);
engine::SceneObject* YesNoMenuLayout(engine::SceneObject* parent);
engine::SceneObject* AudioSettingsMenuLayout(engine::SceneObject* parent);
engine::SceneObject* HighScoreMenuLayout(engine::SceneObject* parent);
engine::SceneObject* NavigationMenuLayout(engine::SceneObject* parent);

}  // namespace content
