#pragma once
// The registration form of the login scene: e-mail, player name, password, a check box that
// saves the login, submit and cancel. The inputs are checked here (in that order, the first
// failure reported in red) before the service is asked to create the player; while the form is
// on top the login screen's controls behind it take no clicks.
#include "engine/core/Ref.h"
#include "ui/SuperMenu.h"

namespace engine {
class Label;
class TextInput;
class Toggle;
}  // namespace engine
class UIEventTrigger;

class NewPlayerMenuController : public SuperMenu {
public:
    static constexpr const char* BASE_KEY = "NewPlayerMenu/";

    // A registration request is in flight; shared by every instance, kept across scenes.
    static bool Validating;

    engine::Ref<UIEventTrigger> CancelButton;
    engine::Ref<engine::TextInput> EmailInput;
    engine::Ref<engine::TextInput> PasswordInput;
    engine::Ref<engine::TextInput> PlayerNameInput;
    engine::Ref<engine::Label> PlayerRegistrationLabel;
    engine::Ref<engine::Toggle> SaveCheckbox;
    engine::Ref<UIEventTrigger> SubmitButton;

    void ValidateNewUser();
    void SavePlayerPreferences(const std::string& playerName, const std::string& password);
    void ResetNewPlayerMenuGUI();
    void DisableLoginMenuControls();
    void EnableLoginMenuControls();
    void DisableBoxColliders();
    void EnableBoxColliders();
    static bool SpaceOrEnterButton();

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    // Whether the menu was on top last frame: coming on top focuses the first input.
    bool _wasTop = false;

private:
    void SwitchLoginMenuControls(bool on);
};
