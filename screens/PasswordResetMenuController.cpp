/*
 * Runs the password-reset form. The reset button or Enter leads to PasswordReset, which either
 * hands a valid address to the service and closes the form, or starts the EmailBlink routine and
 * leaves the form open for a correction. OnFrame compares this frame's top state with the last one
 * to notice an opening and reads the keys only while the menu is on top. The service gets the
 * login screen's warning label, because this form is already closing when the answer comes.
 */
#include "screens/PasswordResetMenuController.h"

#include "engine/input/Input.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "scene/SceneController.h"
#include "screens/LoginMenuController.h"
#include "screens/TextRules.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"
#include "webservice/WebserviceController.h"
#include "world/UtilityMethods.h"

using namespace engine;

namespace {

// The login scene's "PasswordResetMenu" fills MenuControl::PasswordResetMenuController.
[[maybe_unused]] const bool PASSWORD_RESET_REGISTERED = MenuControl::RegisterControllerSlot(
    "PasswordResetMenu", MenuControl::PasswordResetMenuController);

}  // namespace

void PasswordResetMenuController::OnStart() {
    auto* control = MenuControl::Instance();
    Ref<PasswordResetMenuController> self(this);
    if (auto& b = ResetButton) {
        b->Add("", self, "PasswordReset");
        b->Add("", control, "PlayAudio", b);
    }
    if (auto& b = CancelButton) {
        b->Add("", control, "CloseMenu", MenuControl::PasswordResetMenu);
        b->Add("", control, "PlayAudio", b);
    }
}

// OnFrame also calls this on each opening, so it has to stay harmless when repeated; it does no
// more than move the selection.
void PasswordResetMenuController::OnEnable() {
    if (EmailInput) InputDispatcher::SetSelected(EmailInput->OwnerPtr());
}

void PasswordResetMenuController::OnFrame() {
    bool top = MenuControl::PasswordResetMenu && MenuControl::PasswordResetMenu->IsTop();
    // A menu that waits off screen stays active: coming on top is its enabling.
    if (top && !_wasTop) OnEnable();
    // Stored before the early return, so that closing the form is noticed and the next opening
    // focuses the input again.
    _wasTop = top;
    if (!top) return;
    if (!Input::GetKeyDown(Key::Return) && !Input::GetKeyDown(Key::KeypadEnter)) return;
    SceneObject* selected = InputDispatcher::Selected();
    // Enter on the cancel button closes the form. With any other selection, or none, it sends the
    // address.
    if (CancelButton && selected && selected == CancelButton->OwnerPtr()) {
        if (auto* control = MenuControl::Instance())
            control->CloseMenu(MenuControl::PasswordResetMenu);
    } else {
        PasswordReset();
    }
}

void PasswordResetMenuController::PasswordReset() {
    // While a player is loading the press is dropped: no request goes out and the form stays as it
    // is.
    if (SceneController::PlayerIsLoading) return;
    std::string email = textrules::Trim(EmailInput ? EmailInput->Value() : "");
    if (UtilityMethods::IsEmail(email)) {
        auto login = MenuControl::LoginMenuController;
        // Without a login controller an empty label reference is passed and the request is still
        // made.
        if (auto* web = WebserviceController::Instance())
            web->ResetPlayerPassword(email, login ? login->Warning : Ref<Label>());
        if (auto* control = MenuControl::Instance())
            control->CloseMenu(MenuControl::PasswordResetMenu);
    } else {
        StartRoutine(EmailBlink(Color::Red()));
    }
}

// Shows the colour twice, each time for a quarter of a second, with the old colour between: given,
// old, given, old, the last change coming 0.75 s after the first. The message stays in the label
// until something resets it.
Routine PasswordResetMenuController::EmailBlink(Color color) {
    if (PasswordResetLabel) {
        PasswordResetLabel->SetKey(std::string(BASE_KEY) + "Not a valid email address");
        PasswordResetLabel->SetColor(Color::Red());
    }
    Ref<Sprite> background(EmailInput ? EmailInput->GetComponent<Sprite>() : nullptr);
    // The message above is already set at this point; only the blinking needs the sprite.
    if (!background) co_return;
    Color start = background->GetColor();
    background->SetColor(color);
    co_await Seconds(0.25);
    // The reference is tested again after each wait, since the sprite may be gone by the time the
    // routine resumes.
    if (background) background->SetColor(start);
    co_await Seconds(0.25);
    if (background) background->SetColor(color);
    co_await Seconds(0.25);
    if (background) background->SetColor(start);
}

// Undoes the error message and its red. The label returns to LABEL_COLOUR, the colour the layout
// gave it, not to white like the input's caption.
void PasswordResetMenuController::ResetPasswordResetMenuGUI() {
    if (PasswordResetLabel) {
        PasswordResetLabel->SetKey(std::string(BASE_KEY) + "Email/EmailLabel");
        PasswordResetLabel->SetColor(LABEL_COLOUR);
    }
    if (EmailInput && EmailInput->Caption) EmailInput->Caption->SetColor(Color::White());
}

const Operations& PasswordResetMenuController::OperationTable() {
    static const Operations ops =
        Operations(SuperMenu::OperationTable())
            .Add("PasswordReset", &PasswordResetMenuController::PasswordReset)
            .Add("ResetPasswordResetMenuGUI",
                 &PasswordResetMenuController::ResetPasswordResetMenuGUI)
            .AddRaw("EmailBlink", 1, [](Component& c, const std::any* a) {
                auto& s = static_cast<PasswordResetMenuController&>(c);
                Color color = Color::Red();
                // The colour is optional: with no argument, or one of another type, the blink
                // stays red.
                if (a)
                    if (auto* given = std::any_cast<Color>(a)) color = *given;
                s.StartRoutine(s.EmailBlink(color));
            });
    return ops;
}
