#pragma once
// The audio settings dialog's widget tree ("AudioSettingsMenu", closed at the start), wired to
// its controller:
//
//   AudioSettingsMenu          dialog panel, AudioSettingsMenuController
//     Title                    label "AudioSettingsMenu/Title"
//     MusicSlider, SfxSlider   sliders with their captions above them
//     Close                    CloseButton "AudioSettingsMenu/Close"
#include "engine/core/SceneObject.h"

engine::SceneObject* AudioSettingsMenuLayout(engine::SceneObject* parent);
