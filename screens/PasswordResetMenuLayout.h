#pragma once
// The password-reset menu's widget tree ("PasswordResetMenu", closed until the login screen's
// forgot-password button opens it):
//
//   PasswordResetMenu     panel, PasswordResetMenuController, slides in from the right
//     Background          sprite behind the form (390, 200, 500 x 300)
//     PasswordResetLabel  caption and error line "PasswordResetMenu/Email/EmailLabel" (410, 220)
//     EmailInput          input with its background sprite "PasswordResetMenu/Email" (480, 320)
//     ResetButton         button "PasswordResetMenu/Reset"   (480, 420, 150 x 50)
//     CancelButton        button "PasswordResetMenu/Cancel"  (650, 420, 150 x 50)
#include "engine/core/SceneObject.h"

engine::SceneObject* PasswordResetMenuLayout(engine::SceneObject* parent = nullptr);
