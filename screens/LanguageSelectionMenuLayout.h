#pragma once
// The language selection's widget tree ("LanguageSelectionMenu", on screen in the login scene
// and never counted as an open menu, so the login menu stays the top one):
//
//   LanguageSelectionMenu   panel, the menu's LanguageSelectionMenuController
//     CurrentLanguageLabel  label naming the current language     (20, 20, 300 x 30)
//     <Language>Button      one per language, 60 x 40 from (20, 60) rightwards: sprite
//                           "Flag<Language>", collider, trigger, scale tween (1 to 1.2) and its
//                           own controller; hover previews the name, hover-out puts it back,
//                           a click selects it
//     Frame                 a sprite around the row, the label parent's last child, so that
//                           every button can be deselected
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

engine::SceneObject* LanguageSelectionMenuLayout(engine::SceneObject* parent = nullptr,
                                                 const std::vector<std::string>& languages = {
                                                     "English", "German", "French", "Spanish"});
