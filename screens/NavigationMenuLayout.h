#pragma once
// The navigation menu's widget tree ("NavigationMenu", open from the start), wired to its
// controller: "AudioSettingsButton", "ChangeAccountButton" and "QuitButton" along the top.
#include "engine/core/SceneObject.h"

engine::SceneObject* NavigationMenuLayout(engine::SceneObject* parent);
