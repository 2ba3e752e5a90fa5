/*
 * Builds the password form as a tree of scene objects and hands its widgets to the controller,
 * which does the rest at run time. The controller is added first and its references are filled as
 * each widget is made. The tab chain comes last, because it needs the finished objects.
 */
#include "screens/PasswordSelectMenuLayout.h"

#include "engine/audio/AudioSource.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ButtonOffset.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"
#include "screens/LayoutParts.h"
#include "screens/PasswordSelectMenuController.h"
#include "ui/TabbingController.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

SceneObject* PasswordSelectMenuLayout(SceneObject* parent) {
    SceneObject* menu = layout::Menu("PasswordSelectMenu", parent, true);
    auto* select = menu->AddComponent<PasswordSelectMenuController>();
    select->IsMenuOpen = true;
    // The rows share the centre line x = 640: the title gives 340 + 600 / 2, the inputs 480 + 320
    // / 2. Keep this when changing a width.
    layout::Text("Title", menu, {340, 120, 600, 60}, "PasswordSelectMenu/Title", 36)->Align =
        TextAlign::Center;
    select->PasswordInput = layout::Input("PasswordInput", menu, {480, 260, 320, 44},
                                          "PasswordSelectMenu/Password", true);
    select->VerificationInput = layout::Input("VerificationInput", menu, {480, 340, 320, 44},
                                              "PasswordSelectMenu/Verification", true);
    select->SaveCheckbox =
        layout::Checkbox("SaveCheckbox", menu, {480, 410, 32, 32}, "PasswordSelectMenu/SaveLogin");

    // What keeps Continue grey, with room to the check box above and the buttons below.
    select->StatusLabel = layout::Text("StatusLabel", menu, {380, 452, 520, 30}, "", 18);
    // The check box ends at 410 + 32 = 442 and this line spans 452 to 482, which leaves 10 above
    // it and 18 before the buttons at 500.
    select->StatusLabel->Align = TextAlign::Center;
    select->StatusLabel->SetColor(layout::STATUS_COLOUR);
    // Not part of the tab chain below. It spans 430 to 630 and Continue 650 to 850, a pair centred
    // on 640 with a gap of 20.
    select->BackButton =
        layout::Button("BackButton", menu, {430, 500, 200, 56}, "PasswordSelectMenu/Back");

    // One rectangle serves the element, the sprite, the button look and the caption, so the
    // visible button and its parts stay aligned.
    Rect r{650, 500, 200, 56};
    // Put together by hand because the controller expects this split: it greys and disables what
    // it finds through the children, and looks for the offset on this object itself.
    auto* button = SceneObject::Create("ContinueButton", menu);
    button->AddComponent<Element>(r);
    button->AddComponent<BoxCollider>();
    button->AddComponent<AudioSource>();
    button->AddComponent<ButtonOffset>();
    select->ContinueButton = button->AddComponent<UIEventTrigger>();
    auto* look = SceneObject::Create("ContinueLook", button);
    look->AddComponent<Sprite>(r, "Button");
    look->AddComponent<engine::Button>(r)->NormalSprite = "Button";
    layout::Text("ContinueCaption", look, r, "PasswordSelectMenu/Continue")->Align =
        TextAlign::Center;
    // Tab and the up and down arrows go round the form in reading order.
    TabbingController::Chain({select->PasswordInput->OwnerPtr(),
                              select->VerificationInput->OwnerPtr(),
                              select->SaveCheckbox->OwnerPtr(), button});
    return menu;
}
