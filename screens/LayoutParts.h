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

// A menu object with a full-screen panel. A menu that starts closed waits off screen and slides
// in when the menu manager opens it (and out when it closes it).
engine::SceneObject* Menu(const std::string& name, engine::SceneObject* parent, bool startsOpen);
// Moves a menu built on screen to its closed place; call after its parts are made.
void PlaceClosed(engine::SceneObject* menu);

// `key` is a localization key (empty for a plain label).
engine::Label* Text(const std::string& name, engine::SceneObject* parent, engine::Rect r,
                    const std::string& key = "", int fontSize = 20);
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
