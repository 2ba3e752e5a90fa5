/*
 * Builds the password-reset form in its closed state and fills the controller's references. It
 * holds one input and two buttons on a panel, tied into a tab chain once they exist.
 */
#include "screens/PasswordResetMenuLayout.h"

#include "engine/widgets/Label.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "screens/LayoutParts.h"
#include "screens/PasswordResetMenuController.h"
#include "ui/TabbingController.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

SceneObject* PasswordResetMenuLayout(SceneObject* parent) {
    SceneObject* menu = layout::Menu("PasswordResetMenu", parent, false);
    auto* reset = menu->AddComponent<PasswordResetMenuController>();
    layout::Modal(menu, layout::DIALOG_DEPTH);
    SceneObject::Create("Background", menu)
        ->AddComponent<Sprite>(Rect{390, 200, 500, 300}, "Panel");
    reset->PasswordResetLabel = layout::Text("PasswordResetLabel", menu, {410, 206, 460, 60},
                                             "PasswordResetMenu/Email/EmailLabel");
    // The same constant that ResetPasswordResetMenuGUI restores after an error, so the form looks
    // alike on its first and later openings.
    reset->PasswordResetLabel->SetColor(PasswordResetMenuController::LABEL_COLOUR);
    reset->PasswordResetLabel->Align = TextAlign::Center;
    reset->EmailInput =
        layout::Input("EmailInput", menu, {480, 320, 320, 44}, "PasswordResetMenu/Email");
    // The button row runs from 450 to 830, with a gap of 20 between 660 and 680. Its middle, 640,
    // is also the panel's: 390 + 500 / 2.
    reset->ResetButton =
        layout::Button("ResetButton", menu, {450, 420, 210, 50}, "PasswordResetMenu/Reset");
    reset->CancelButton =
        layout::Button("CancelButton", menu, {680, 420, 150, 50}, "PasswordResetMenu/Cancel");
    // Tab and the up and down arrows go round the form in reading order.
    TabbingController::Chain({reset->EmailInput->OwnerPtr(), reset->ResetButton->OwnerPtr(),
                              reset->CancelButton->OwnerPtr()});
    // Comes last, when the widgets and the chain are complete.
    layout::PlaceClosed(menu);
    return menu;
}
