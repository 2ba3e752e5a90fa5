/*
 * Builds the login screen as a tree of scene objects and fills the controller's references while
 * it does so. Labels, inputs, the check box and the plain buttons come from the layout helpers;
 * the rocket, the launch animation and the screen blocker are put together by hand from
 * components. Parts that must not show at first are switched off here and wait for other code to
 * switch them on. The tab chain is tied near the end because it needs the objects it links.
 */
#include "screens/LoginMenuLayout.h"

#include "engine/audio/AudioSource.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/SpriteSequence.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"
#include "screens/LayoutParts.h"
#include "screens/LoginMenuController.h"
#include "ui/TabbingController.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

SceneObject* LoginMenuLayout(SceneObject* parent) {
    SceneObject* menu = layout::Menu("LoginMenu", parent, true);
    auto* login = menu->AddComponent<LoginMenuController>();
    // Must agree with the open state asked of layout::Menu above. The menus built closed leave
    // this flag alone.
    login->IsMenuOpen = true;

    layout::Text("Title", menu, {340, 100, 600, 60}, "LoginMenu/Title", 40)->Align =
        TextAlign::Center;
    login->PlayerName =
        layout::Input("PlayerName", menu, {480, 260, 320, 44}, "LoginMenu/PlayerName");
    login->Password =
        layout::Input("Password", menu, {480, 340, 320, 44}, "LoginMenu/Password", true);
    login->SaveCheckbox =
        layout::Checkbox("SaveCheckbox", menu, {480, 410, 32, 32}, "LoginMenu/SaveLogin");

    // Centred on the 1280-wide screen: 590 + 100 / 2 = 640.
    auto* rocket = SceneObject::Create("RocketButton", menu);
    rocket->AddComponent<Sprite>(Rect{590, 470, 100, 100}, "Rocket");
    rocket->AddComponent<AudioSource>();
    rocket->AddComponent<BoxCollider>();
    login->RocketButton = rocket->AddComponent<UIEventTrigger>();
    auto* glow = SceneObject::Create("RocketButtonHoverOver", rocket)
                     ->AddComponent<Sprite>(Rect{590, 470, 100, 100}, "RocketGlow");
    // Only the sprite is off and the object stays active, so enabling the sprite is enough to show
    // the glow.
    glow->SetEnabled(false);
    login->RocketButtonHoverOver = glow;

    login->NewPlayer =
        layout::Button("NewPlayer", menu, {360, 600, 270, 50}, "LoginMenu/NewPlayer");
    login->ForgotPassword =
        layout::Button("ForgotPassword", menu, {650, 600, 270, 50}, "LoginMenu/ForgotPassword");
    login->AudioSettingsButton =
        layout::Button("AudioSettingsButton", menu, {1050, 20, 110, 50}, "LoginMenu/Audio");
    login->QuitButton = layout::Button("QuitButton", menu, {1170, 20, 90, 50}, "LoginMenu/Quit");

    // Between the title and the first caption, with room to both; amber, so that a status
    // stands out from the form (errors turn it red).
    login->Warning = layout::Text("Warning", menu, {340, 176, 600, 40});
    login->Warning->Align = TextAlign::Center;
    login->Warning->SetColor(layout::STATUS_COLOUR);
    login->Warning->Owner().SetActive(false);
    login->VersionLabel = layout::Text("VersionLabel", menu, {20, 680, 300, 30});

    auto* launch = SceneObject::Create("LoginClickAnimator", menu);
    // Stands on the rocket's own footprint: the same x and width, and 120 + 450 = 570 is also the
    // rocket's lower edge, 470 + 100.
    auto* launchImage = launch->AddComponent<Sprite>(Rect{590, 120, 100, 450}, "Launch0");
    launchImage->SetEnabled(false);
    auto* sequence = launch->AddComponent<SpriteSequence>();
    sequence->Frames = {"Launch0", "Launch1", "Launch2", "Launch3", "Launch4", "Launch5"};
    // Six frames of 0.2 s make a round of 1.2 s, repeated for as long as the sequence stays
    // enabled.
    sequence->FrameSeconds = 0.2f;
    sequence->Loop = true;
    sequence->SetEnabled(false);
    // The image, the sequence and the object are each off, so a start has to undo all three.
    launch->SetActive(false);
    login->LoginClickAnimator = sequence;

    // Tab and the up and down arrows go round the form in reading order.
    TabbingController::Chain({login->PlayerName->OwnerPtr(), login->Password->OwnerPtr(),
                              login->SaveCheckbox->OwnerPtr(), rocket});

    auto* blocker = SceneObject::Create("ScreenBlocker", menu);
    auto* cover = blocker->AddComponent<Sprite>(Rect{0, 0, 1280, 720});
    cover->SetColor(Color::Clear());
    cover->SetDepth(100);
    login->ScreenBlocker = blocker->AddComponent<BoxCollider>();
    return menu;
}
