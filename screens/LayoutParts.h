#pragma once
// The plain parts the screens' layouts are built from, in the 1280 x 720 interface space and
// readable without art: menu panels, labels, text inputs with captions, buttons, check boxes.
// Every clickable part carries a sprite for its area, a box collider and an event trigger.
#include <string>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Label;
class TextInput;
class Toggle;
}  // namespace engine
class UIEventTrigger;

namespace layout {

// How far right of the screen a closed menu waits; opening slides it in.
inline constexpr float CLOSED_OFFSET = 1300.0f;

// Drawing depths of the menus' panels: a dialog draws over the screen it opens on, the yes/no
// question over any dialog, and an alert over everything.
inline constexpr int DIALOG_DEPTH = 10;
inline constexpr int QUESTION_DEPTH = 20;
inline constexpr int ALERT_DEPTH = 30;
// The colour of a screen's status line (connecting, saving, what is missing), apart from the
// form's white; errors turn it red.
inline const engine::Color STATUS_COLOUR{1.0f, 0.78f, 0.35f, 1};
// How dark the cover behind a dialog makes the screen below.
inline constexpr float DIM_ALPHA = 0.7f;

// A menu object with a full-screen panel. A menu that starts closed waits off screen and slides
// in when the menu manager opens it (and out when it closes it).
engine::SceneObject* Menu(const std::string& name, engine::SceneObject* parent, bool startsOpen);
// Makes a menu a dialog drawn at `depth`: behind its parts a dark cover over the whole screen
// dims what lies below, and a collider as large takes every hover and click meant for it.
void Modal(engine::SceneObject* menu, int depth);
// Moves a menu built on screen to its closed place; call after its parts are made.
void PlaceClosed(engine::SceneObject* menu);

// `key` is a localization key (empty for a plain label).
engine::Label* Text(const std::string& name, engine::SceneObject* parent, engine::Rect r,
                    const std::string& key = "", int fontSize = 20);
// A label with its text centred in `r`.
engine::Label* CenteredText(const std::string& name, engine::SceneObject* parent, engine::Rect r,
                            const std::string& key = "", int fontSize = 22);
// A text input with its background sprite, a caption label above it (`captionKey`), a collider
// and a trigger.
engine::TextInput* Input(const std::string& name, engine::SceneObject* parent, engine::Rect r,
                         const std::string& captionKey, bool masked = false);
// A button: sprite, button look, box collider, click sound, trigger and a caption.
UIEventTrigger* Button(const std::string& name, engine::SceneObject* parent, engine::Rect r,
                       const std::string& captionKey);
// A check box with a caption beside it, a collider and a trigger.
engine::Toggle* Checkbox(const std::string& name, engine::SceneObject* parent, engine::Rect r,
                         const std::string& captionKey);

}  // namespace layout
