#pragma once
// The login menu's widget tree ("LoginMenu", open from the start), wired to its controller:
//
//   LoginMenu            panel, LoginMenuController, hover sound
//     Title              label "LoginMenu/Title"
//     PlayerName         input "LoginMenu/PlayerName"      (480, 260, 320 x 44)
//     Password           input "LoginMenu/Password", masked (480, 340, 320 x 44)
//     SaveCheckbox       check box "LoginMenu/SaveLogin"    (480, 410, 32 x 32)
//     RocketButton       the login button                    (590, 470, 100 x 100)
//       RocketButtonHoverOver  the highlighted rocket (off)
//     NewPlayer          button "LoginMenu/NewPlayer"        (380, 600, 240 x 50)
//     ForgotPassword     button "LoginMenu/ForgotPassword"   (660, 600, 240 x 50)
//     AudioSettingsButton button "LoginMenu/Audio"           (1100, 20, 70 x 50)
//     QuitButton         button "LoginMenu/Quit"             (1190, 20, 70 x 50)
//     Warning            label, hidden until there is news   (340, 200, 600 x 40)
//     VersionLabel       label                               (20, 680, 300 x 30)
//     LoginClickAnimator the launch: a sprite sequence (inactive)
//     ScreenBlocker      a full-screen collider above everything until the first frame
#include "engine/core/SceneObject.h"

engine::SceneObject* LoginMenuLayout(engine::SceneObject* parent = nullptr);
