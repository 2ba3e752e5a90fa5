#pragma once
// The registration menu's widget tree ("NewPlayerMenu", closed until the login screen opens it):
//
//   NewPlayerMenu            panel, NewPlayerMenuController, slides in from the right
//     Background             sprite behind the form (340, 120, 600 x 500)
//     PlayerRegistrationLabel status line "NewPlayerMenu/UserRegistrationLabel" (360, 140)
//     EmailInput             input "NewPlayerMenu/Email"       (480, 230, 320 x 44)
//     PlayerNameInput        input "NewPlayerMenu/PlayerName"  (480, 310, 320 x 44)
//     PasswordInput          input "NewPlayerMenu/Password", masked (480, 390, 320 x 44)
//     SaveCheckbox           check box "NewPlayerMenu/SaveLogin" (480, 450, 32 x 32)
//     SubmitButton           button "NewPlayerMenu/Submit"     (480, 520, 150 x 50)
//     CancelButton           button "NewPlayerMenu/Cancel"     (650, 520, 150 x 50)
#include "engine/core/SceneObject.h"

engine::SceneObject* NewPlayerMenuLayout(engine::SceneObject* parent = nullptr);
