#pragma once
// The password choice's widget tree ("PasswordSelectMenu", open: the only menu of the
// "PasswordSelect" scene):
//
//   PasswordSelectMenu    panel, PasswordSelectMenuController, hover sound
//     Title               label "PasswordSelectMenu/Title"   (340, 120, 600 x 60)
//     PasswordInput       input "PasswordSelectMenu/Password", masked       (480, 260, 320 x 44)
//     VerificationInput   input "PasswordSelectMenu/Verification", masked   (480, 340, 320 x 44)
//     SaveCheckbox        check box "PasswordSelectMenu/SaveLogin"          (480, 410, 32 x 32)
//     StatusLabel         label: why Continue is grey, or what became of the password
//                                                                           (380, 446, 520 x 28)
//     BackButton          button "PasswordSelectMenu/Back"                  (430, 480, 200 x 60)
//     ContinueButton      trigger, collider, button offset; its child ContinueLook carries the
//                         button look, sprite and caption "PasswordSelectMenu/Continue"
//                         (650, 480, 200 x 60)
#include "engine/core/SceneObject.h"

engine::SceneObject* PasswordSelectMenuLayout(engine::SceneObject* parent = nullptr);
