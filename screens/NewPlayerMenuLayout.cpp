/*
 * Builds the registration form in its closed state and stores the widgets in the controller's
 * references. The panel comes first, then the fields in reading order, then the two buttons. The
 * tab chain follows once its six objects exist, and the finished menu is placed as closed.
 */
#include "screens/NewPlayerMenuLayout.h"

#include "engine/widgets/Label.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"
#include "screens/LayoutParts.h"
#include "screens/NewPlayerMenuController.h"
#include "ui/TabbingController.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

SceneObject* NewPlayerMenuLayout(SceneObject* parent) {
    SceneObject* menu = layout::Menu("NewPlayerMenu", parent, false);
    auto* form = menu->AddComponent<NewPlayerMenuController>();
    // Uses the same depth constant as the password-reset form.
    layout::Modal(menu, layout::DIALOG_DEPTH);
    SceneObject::Create("Background", menu)
        ->AddComponent<Sprite>(Rect{340, 120, 600, 500}, "Panel");
    form->PlayerRegistrationLabel =
        layout::Text("PlayerRegistrationLabel", menu, {350, 140, 580, 40},
                     "NewPlayerMenu/UserRegistrationLabel");
    form->PlayerRegistrationLabel->Align = TextAlign::Center;  // the form's title, and its status
    // The three inputs share one column and stand 80 apart: 230, 310, 390.
    form->EmailInput =
        layout::Input("EmailInput", menu, {480, 230, 320, 44}, "NewPlayerMenu/Email");
    form->PlayerNameInput =
        layout::Input("PlayerNameInput", menu, {480, 310, 320, 44}, "NewPlayerMenu/PlayerName");
    form->PasswordInput =
        layout::Input("PasswordInput", menu, {480, 390, 320, 44}, "NewPlayerMenu/Password", true);
    form->SaveCheckbox =
        layout::Checkbox("SaveCheckbox", menu, {480, 450, 32, 32}, "NewPlayerMenu/SaveLogin");
    // The two buttons fill the width of the inputs: 480 to 630, a gap of 20, then 650 to 800,
    // which is also 480 + 320.
    form->SubmitButton =
        layout::Button("SubmitButton", menu, {480, 520, 150, 50}, "NewPlayerMenu/Submit");
    form->CancelButton =
        layout::Button("CancelButton", menu, {650, 520, 150, 50}, "NewPlayerMenu/Cancel");
    // Tab and the up and down arrows go round the form in reading order.
    TabbingController::Chain({form->EmailInput->OwnerPtr(), form->PlayerNameInput->OwnerPtr(),
                              form->PasswordInput->OwnerPtr(), form->SaveCheckbox->OwnerPtr(),
                              form->SubmitButton->OwnerPtr(), form->CancelButton->OwnerPtr()});
    layout::PlaceClosed(menu);
    return menu;
}
