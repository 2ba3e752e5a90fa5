/*
 * Runs the registration form, from the key press or click to the request that creates the player.
 * OnFrame acts only while the menu is on top: it holds the login screen's colliders off and reads
 * the keys. Both the submit button and the Return key lead to ValidateNewUser, which checks the
 * inputs, updates the saved login and calls the service. Validating lets one request through at a
 * time, and ResetNewPlayerMenuGUI lowers it again. Leaving the top does not by itself give the
 * login controls back, so whatever closes the form has to call EnableLoginMenuControls.
 */
#include "screens/NewPlayerMenuController.h"

#include "engine/input/Input.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"
#include "screens/LoginMenuController.h"
#include "screens/TextRules.h"
#include "storage/SavedLogin.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"
#include "webservice/WebserviceController.h"
#include "world/UtilityMethods.h"

using namespace engine;

namespace {

// Every scene's "NewPlayerMenu" fills MenuControl::NewPlayerMenuController.
[[maybe_unused]] const bool NEW_PLAYER_REGISTERED =
    MenuControl::RegisterControllerSlot("NewPlayerMenu", MenuControl::NewPlayerMenuController);

}  // namespace

bool NewPlayerMenuController::Validating = false;

namespace {

void Colour(const Ref<Label>& label, Color c) {
    if (label) label->SetColor(c);
}
// The input and its caption may each be unset; the colour change is then skipped.
void CaptionColour(const Ref<TextInput>& input, Color c) {
    if (input && input->Caption) input->Caption->SetColor(c);
}

}  // namespace

void NewPlayerMenuController::OnStart() {
    auto* control = MenuControl::Instance();
    Ref<NewPlayerMenuController> self(this);
    if (CancelButton) CancelButton->Add("", control, "CloseMenu", MenuControl::NewPlayerMenu);
    if (SubmitButton) SubmitButton->Add("", self, "ValidateNewUser");
    // The second operation on the same button: closing the menu alone would leave the login
    // controls behind it without clicks.
    if (CancelButton) CancelButton->Add("", self, "EnableLoginMenuControls");
}

void NewPlayerMenuController::OnFrame() {
    bool top = MenuControl::NewPlayerMenu && MenuControl::NewPlayerMenu->IsTop();
    // A menu that waits off screen stays active: coming on top is its opening. Typing goes to
    // the first input at once, as in the reset form.
    if (top && !_wasTop && EmailInput) InputDispatcher::SetSelected(EmailInput->OwnerPtr());
    // Stored before the early return, so that a frame off the top is recorded and the next opening
    // focuses the e-mail input again.
    _wasTop = top;
    if (!top) return;
    // Repeated each frame, so the colliders go off again even if other code enabled them while the
    // form is open.
    DisableLoginMenuControls();
    SceneObject* selected = InputDispatcher::Selected();
    bool onBox = SaveCheckbox && selected && selected == SaveCheckbox->OwnerPtr();
    if (SpaceOrEnterButton() && onBox) SaveCheckbox->SetValue(!SaveCheckbox->Value());
    if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter)) {
        // Does by key what the cancel button's two bindings do by click; a change to one needs the
        // same change in the other. With any other selection, or none, Return submits, except on
        // the check box, which it flips.
        if (CancelButton && selected && selected == CancelButton->OwnerPtr()) {
            if (auto* control = MenuControl::Instance())
                control->CloseMenu(MenuControl::NewPlayerMenu);
            EnableLoginMenuControls();
        } else if (!onBox) {
            ValidateNewUser();
        } else {
            SaveCheckbox->SetValue(!SaveCheckbox->Value());
        }
    }
}

bool NewPlayerMenuController::SpaceOrEnterButton() {
    return Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::KeypadEnter);
}

// Works on trimmed copies and leaves the text in the fields as typed. A check that passes turns
// its colour back to white before the next one runs, so red left by an earlier attempt does not
// outlive its cause.
void NewPlayerMenuController::ValidateNewUser() {
    auto& status = PlayerRegistrationLabel;
    if (status) status->SetKey(std::string(BASE_KEY) + "Validating new player");
    std::string email = textrules::Trim(EmailInput ? EmailInput->Value() : "");
    std::string name = textrules::Trim(PlayerNameInput ? PlayerNameInput->Value() : "");
    std::string password = textrules::Trim(PasswordInput ? PasswordInput->Value() : "");

    if (!UtilityMethods::IsEmail(email)) {
        if (status) status->SetKey(std::string(BASE_KEY) + "Email is not valid");
        Colour(status, Color::Red());
        CaptionColour(EmailInput, Color::Red());
        return;
    }
    CaptionColour(EmailInput, Color::White());

    if (name.empty() || textrules::IsGuest(name)) {
        if (status) status->SetKey(std::string(BASE_KEY) + "Name is not valid");
        Colour(status, Color::Red());
        return;
    }
    Colour(status, Color::White());

    // Six characters are the least that pass: "abcde" counts 5 and is refused, "abcdef" counts 6
    // and goes on. The count is taken after trimming.
    if (textrules::CharacterCount(password) <= 5) {
        CaptionColour(PasswordInput, Color::Red());
        if (status) status->SetKey(std::string(BASE_KEY) + "Password is too short");
        Colour(status, Color::Red());
        return;
    }
    CaptionColour(PasswordInput, Color::White());

    // A repeated submit ends here while a request is open, before it can touch the saved login or
    // send a second request.
    if (Validating) return;
    // Raised before the call, so that a reset made from within InsertPlayer is not overwritten
    // afterwards.
    Validating = true;
    SavePlayerPreferences(name, password);
    // Without the service there is no answer to wait for, so the flag drops at once; left up, it
    // would stop every later submit at the guard above.
    if (auto* web = WebserviceController::Instance())
        web->InsertPlayer(email, name, password, PlayerRegistrationLabel);
    else
        Validating = false;
}

// An unticked or missing check box switches the saved login off, so that one saved earlier does
// not stay in use.
void NewPlayerMenuController::SavePlayerPreferences(const std::string& playerName,
                                                    const std::string& password) {
    if (SaveCheckbox && SaveCheckbox->Value())
        savedlogin::Save(playerName, password);
    else
        savedlogin::SwitchOff();
}

// Returns the status line and the captions to their resting look and also lowers Validating,
// without which the next submit would be ignored.
void NewPlayerMenuController::ResetNewPlayerMenuGUI() {
    if (PlayerRegistrationLabel) {
        PlayerRegistrationLabel->SetKey(std::string(BASE_KEY) + "UserRegistrationLabel");
        PlayerRegistrationLabel->SetColor(Color::White());
    }
    CaptionColour(EmailInput, Color::White());
    CaptionColour(PlayerNameInput, Color::White());
    CaptionColour(PasswordInput, Color::White());
    Validating = false;
}

// Reaches the login screen through its registered controller and does nothing when there is none.
// Only the colliders change; the widgets stay visible and keep their values.
void NewPlayerMenuController::SwitchLoginMenuControls(bool on) {
    auto login = MenuControl::LoginMenuController;
    if (!login) return;
    // The rocket gets every box collider on its object switched, the widgets below just the one
    // that GetComponent returns.
    if (login->RocketButton)
        for (auto* box : login->RocketButton->Owner().GetComponents<BoxCollider>())
            box->SetEnabled(on);
    // The casts give the list one element type, as an initializer list needs. Unset references
    // arrive as null and are skipped.
    for (Component* c : {static_cast<Component*>(login->PlayerName.Get()),
                         static_cast<Component*>(login->Password.Get()),
                         static_cast<Component*>(login->SaveCheckbox.Get())})
        if (c)
            if (auto* box = c->GetComponent<BoxCollider>()) box->SetEnabled(on);
}

void NewPlayerMenuController::DisableLoginMenuControls() {
    SwitchLoginMenuControls(false);
}

void NewPlayerMenuController::EnableLoginMenuControls() {
    SwitchLoginMenuControls(true);
}

// Acts on this form's own tree, not on the login screen, and takes every kind of Collider, not box
// colliders alone.
void NewPlayerMenuController::DisableBoxColliders() {
    for (auto* c : Owner().GetComponentsInChildren<Collider>(true)) c->SetEnabled(false);
}

void NewPlayerMenuController::EnableBoxColliders() {
    for (auto* c : Owner().GetComponentsInChildren<Collider>(true)) c->SetEnabled(true);
}

// OnStart binds "ValidateNewUser" and "EnableLoginMenuControls" by these strings, so the names
// have to stay the same in both places. The copy of the base table keeps the inherited operations.
const Operations& NewPlayerMenuController::OperationTable() {
    static const Operations ops =
        Operations(SuperMenu::OperationTable())
            .Add("ValidateNewUser", &NewPlayerMenuController::ValidateNewUser)
            .Add("ResetNewPlayerMenuGUI", &NewPlayerMenuController::ResetNewPlayerMenuGUI)
            .Add("DisableLoginMenuControls", &NewPlayerMenuController::DisableLoginMenuControls)
            .Add("EnableLoginMenuControls", &NewPlayerMenuController::EnableLoginMenuControls)
            .Add("DisableBoxColliders", &NewPlayerMenuController::DisableBoxColliders)
            .Add("EnableBoxColliders", &NewPlayerMenuController::EnableBoxColliders);
    return ops;
}
