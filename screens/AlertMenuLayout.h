#pragma once
// The alert dialog's widget tree ("AlertMenu", closed at the start), wired to its controller:
//
//   AlertMenu    dialog panel at the alert depth, AlertMenuController
//     Message    MenuLabel, centred
//     Close      MenuButton "AlertMenu/Close"
#include "engine/core/SceneObject.h"

engine::SceneObject* AlertMenuLayout(engine::SceneObject* parent);
