/*
 * Drives the form where a player picks a new password. Each frame it compares the two entries,
 * enables or greys the continue button and picks the status line. A click and the Enter keys both
 * lead to SetPassword, which checks the entries again and sends one request. The answer returns
 * through callbacks to Accepted, which records the event, updates the saved login and starts the
 * scene change, or to Refused, which keeps a message and allows another try. _saving covers the
 * wait for the answer and _leaving the scene change after it, so together they block a second
 * request.
 */
#include "screens/PasswordSelectMenuController.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ButtonOffset.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/Widget.h"
#include "scene/SceneController.h"
#include "screens/TextRules.h"
#include "storage/IOController.h"
#include "storage/SavedLogin.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/PlayerModel.h"
#include "world/Enumerations.h"

using namespace engine;

namespace {

// A player-creation scene's "PasswordSelectMenu" fills MenuControl::PasswordSelectMenuController.
[[maybe_unused]] const bool PASSWORD_SELECT_REGISTERED = MenuControl::RegisterControllerSlot(
    "PasswordSelectMenu", MenuControl::PasswordSelectMenuController);

}  // namespace

// Handlers are bound by operation name, so the strings used with self must match entries in
// OperationTable.
void PasswordSelectMenuController::OnStart() {
    if (PasswordInput) InputDispatcher::SetSelected(PasswordInput->OwnerPtr());
    Ref<PasswordSelectMenuController> self(this);
    if (auto& b = ContinueButton) {
        b->Add("", self, "SetPassword");
        b->Add("", MenuControl::Instance(), "PlayAudio", b);
    }
    if (SaveCheckbox)
        if (auto* t = SaveCheckbox->GetComponent<UIEventTrigger>())
            t->Add("onHoverOver", self, "PlayHoverOverSound");
    if (auto& b = BackButton) {
        b->Add("", SceneController::OfMainCamera(), "ReturnToLogin");
        b->Add("", MenuControl::Instance(), "PlayAudio", b);
    }
}

// Compares the raw text, without trimming, so a trailing space in one entry is a mismatch. Length
// counts characters, not bytes: six two-byte letters make 12 bytes and pass as 6.
bool PasswordSelectMenuController::EntriesAgree() const {
    if (!PasswordInput || !VerificationInput) return false;
    const std::string& a = PasswordInput->Value();
    return a == VerificationInput->Value() &&
           textrules::CharacterCount(a) >= textrules::MIN_PASSWORD_CHARACTERS;
}

void PasswordSelectMenuController::OnFrame() {
    if (ContinueButton) {
        bool agree = EntriesAgree();
        SceneObject& button = ContinueButton->Owner();
        // This switches off the button looks, not the trigger that holds the click actions, so
        // SetPassword tests the entries itself.
        for (auto* look : button.GetComponentsInChildren<engine::Button>(true))
            look->SetEnabled(agree);
        if (auto* offset = button.GetComponent<ButtonOffset>()) offset->SetEnabled(agree);
        if (agree) {
            // White is set only on the change from grey to enabled; repainting it each frame would
            // overwrite any colour the button look sets in the meantime.
            if (!_ColorsOn) {
                for (auto* w : button.GetComponentsInChildren<Widget>(true))
                    w->SetColor(Color::White());
                _ColorsOn = true;
            }
        } else {
            for (auto* w : button.GetComponentsInChildren<Widget>(true)) w->SetColor(GREY);
            _ColorsOn = false;
        }
    }
    // The order decides which message wins: a request under way, then the last refusal (empty
    // clears the line), then length, then mismatch. With "abc" against "abd" the line says
    // TooShort; with "secret1" against "secret2" it says NotSame.
    if (_saving)
        ShowStatus(std::string(BASE_KEY) + "Saving");
    else if (EntriesAgree())
        ShowStatus(_refusal);
    else if (PasswordInput &&
             textrules::CharacterCount(PasswordInput->Value()) < textrules::MIN_PASSWORD_CHARACTERS)
        ShowStatus(std::string(BASE_KEY) + "TooShort");
    else
        ShowStatus(std::string(BASE_KEY) + "NotSame");
    // Keys count only while this menu is on top, so Enter pressed in a dialog above it does not
    // submit the form.
    if (MenuControl::PasswordSelectMenu && MenuControl::PasswordSelectMenu->IsTop())
        HandleTabbingControl();
}

void PasswordSelectMenuController::HandleTabbingControl() {
    SceneObject* selected = InputDispatcher::Selected();
    bool spaceOrEnter = Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::KeypadEnter);
    // With the check box selected, keypad Enter toggles it and returns, so the same press does not
    // also submit. Return is not part of this test and submits from the check box too.
    if (spaceOrEnter && SaveCheckbox && selected && selected == SaveCheckbox->OwnerPtr()) {
        SaveCheckbox->SetValue(!SaveCheckbox->Value());
        return;
    }
    if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter)) SetPassword();
}

// Reached from the button's trigger, from the Enter keys and by operation name, so every
// precondition is tested here and not left to the callers.
void PasswordSelectMenuController::SetPassword() {
    if (!PasswordInput || !VerificationInput) return;
    std::string password = PasswordInput->Value();
    if (!EntriesAgree()) return;
    // One choice, one request and one scene load: a press while the first is still on its way
    // is ignored.
    if (_saving || _leaving.Running()) return;
    auto* web = WebserviceController::Instance();
    if (!web) return;
    // Without a player there is no account to update; the refusal is shown at once and _saving
    // stays false, so the form remains usable.
    if (!IOController::PlayerModel) {
        Refused(std::string(BASE_KEY) + "Refused");
        return;
    }
    // Set before the request goes out, so that it is already in place if an answer arrives during
    // the call.
    _saving = true;
    _refusal.clear();
    // Nothing is recorded or saved until the service has the new password: a refused one must
    // not count as chosen, nor become the saved login.
    Ref<PasswordSelectMenuController> self(this);
    // The answer may come after this menu is gone, so each callback tests its Ref first. All three
    // outcomes end in Accepted or Refused, and both clear _saving; an outcome without a handler
    // would leave the form stuck on "Saving".
    RequestHandler outcome;
    outcome.OK = [self](std::int64_t, const std::string&) {
        if (self) self->Accepted();
    };
    outcome.Otherwise = [self](std::int64_t, const std::string&) {
        if (self) self->Refused(std::string(BASE_KEY) + "Refused");
    };
    outcome.NetworkError = [self](const std::string&) {
        if (self) self->Refused(std::string(WebserviceController::BASE_KEY) + "No Connection");
    };
    web->UpdatePlayerPassword(password, std::move(outcome));
}

void PasswordSelectMenuController::Accepted() {
    _saving = false;
    auto* web = WebserviceController::Instance();
    if (auto& player = IOController::PlayerModel; player && web) {
        auto& events = player->PreviousEvents;
        // The event is added and sent once only; a player who already has it, as after a later
        // reset, causes no second update request.
        if (std::find(events.begin(), events.end(), Enumerations::Event::PasswordSelect) ==
            events.end()) {
            events.push_back(Enumerations::Event::PasswordSelect);
            web->UpdatePreviousEvent();
        }
    }
    SetPlayerPreferences();
    // Started after the event update is sent, because the routine waits for running queries. From
    // here _leaving takes over from _saving in blocking further presses.
    _leaving = StartRoutine(LoadNextScene());
}

// Stores the key as well as showing it, because OnFrame picks the status line anew each frame and
// would otherwise wipe the message.
void PasswordSelectMenuController::Refused(const std::string& key) {
    _saving = false;
    _refusal = key;
    ShowStatus(key);
}

// Runs every frame, so the label is touched only when its content has to change. An empty key
// clears the line.
void PasswordSelectMenuController::ShowStatus(const std::string& key) {
    if (!StatusLabel) return;
    if (key.empty()) {
        if (!StatusLabel->Text().empty() || !StatusLabel->Key().empty()) StatusLabel->SetText("");
    } else if (StatusLabel->Key() != key) {
        StatusLabel->SetKey(key);
    }
}

// An unticked or absent check box switches the saved login off, so leaving it unticked also ends
// an earlier one.
void PasswordSelectMenuController::SetPlayerPreferences() {
    if (SaveCheckbox && SaveCheckbox->Value()) {
        auto& player = IOController::PlayerModel;
        savedlogin::Save(player ? player->PlayerName : "",
                         PasswordInput ? PasswordInput->Value() : "");
    } else {
        savedlogin::SwitchOff();
    }
}

void PasswordSelectMenuController::PlayHoverOverSound() {
    if (auto* sound = GetComponent<AudioSource>()) sound->Play();
}

Routine PasswordSelectMenuController::LoadNextScene() {
    // A missing web service counts as answered; otherwise the wait would have nothing to end it.
    Until answered([] {
        auto* web = WebserviceController::Instance();
        return !web || web->GetQueriesRunning().empty();
    });
    co_await answered;
    // Looked up after the wait, since the camera's controller may have changed while the routine
    // was suspended.
    if (auto* scene = SceneController::OfMainCamera()) scene->LoadMiniGame();
}

// Starts from a copy of SuperMenu's table, so the inherited operations stay callable by name.
// LoadNextScene is added raw because calling it only creates a Routine, which StartRoutine must
// then run.
const Operations& PasswordSelectMenuController::OperationTable() {
    static const Operations ops =
        Operations(SuperMenu::OperationTable())
            .Add("SetPassword", &PasswordSelectMenuController::SetPassword)
            .Add("SetPlayerPreferences", &PasswordSelectMenuController::SetPlayerPreferences)
            .Add("HandleTabbingControl", &PasswordSelectMenuController::HandleTabbingControl)
            .Add("PlayHoverOverSound", &PasswordSelectMenuController::PlayHoverOverSound)
            .AddRaw("LoadNextScene", 0, [](Component& c, const std::any*) {
                auto& s = static_cast<PasswordSelectMenuController&>(c);
                s.StartRoutine(s.LoadNextScene());
            });
    return ops;
}
