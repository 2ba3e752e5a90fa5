#pragma once
// The yes/no dialog's widget tree ("YesNoMenu", closed at the start), wired to its controller:
//
//   YesNoMenu    dialog panel at the question depth, YesNoMenuController
//     Question   YesNoLabel, centred
//     Input      YesNoInputLabel, centred
//     Yes, No    YesButton "YesNoMenu/Yes", NoButton "YesNoMenu/No"
#include "engine/core/SceneObject.h"

engine::SceneObject* YesNoMenuLayout(engine::SceneObject* parent);
