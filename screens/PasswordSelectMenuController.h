#pragma once
// The password choice after a first login (or a reset): the new password twice; the continue
// button comes alive once both entries agree exactly and are at least 6 characters long, and the
// status line says why it is not. Continuing sends the password; once the service has taken it,
// records the choice among the player's events, saves the login if asked to, waits until the
// service has answered everything and loads the next scene. A refused or lost update says so and
// lets the player try again. The back button returns to the login screen.
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "ui/SuperMenu.h"

namespace engine {
class Label;
class TextInput;
class Toggle;
}  // namespace engine
class UIEventTrigger;

class PasswordSelectMenuController : public SuperMenu {
public:
    // Its children carry the button looks and widgets; the object itself a button offset.
    engine::Ref<UIEventTrigger> ContinueButton;
    engine::Ref<engine::TextInput> PasswordInput;
    engine::Ref<engine::TextInput> VerificationInput;
    // Its object carries its own trigger.
    engine::Ref<engine::Toggle> SaveCheckbox;
    // Why Continue is grey, that the password is on its way, or why it was not taken.
    engine::Ref<engine::Label> StatusLabel;
    // Back to the login screen (another account), without a password chosen.
    engine::Ref<UIEventTrigger> BackButton;
    bool _ColorsOn = false;

    static constexpr const char* BASE_KEY = "PasswordSelectMenu/";

    // Grey of the continue button while the entries disagree.
    static constexpr engine::Color GREY{0.5f, 0.5f, 0.5f, 1.0f};

    void SetPassword();
    void SetPlayerPreferences();
    void HandleTabbingControl();
    void PlayHoverOverSound();
    engine::Routine LoadNextScene();
    // Whether the two entries agree and are long enough.
    bool EntriesAgree() const;

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void Accepted();
    void Refused(const std::string& key);
    void ShowStatus(const std::string& key);

    engine::RoutineHandle _leaving;
    // A password sent and not yet answered: further presses wait for its answer.
    bool _saving = false;
    // Why the last password was not taken, shown while the entries still agree.
    std::string _refusal;
};
