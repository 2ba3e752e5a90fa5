#pragma once
// The password-reset form of the login scene: the account's e-mail address, sent to the
// service's reset operation when it is one (the outcome shows in the login screen's warning
// line); an invalid address makes the input blink.
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "ui/SuperMenu.h"

namespace engine {
class Label;
class TextInput;
}  // namespace engine
class UIEventTrigger;

class PasswordResetMenuController : public SuperMenu {
public:
    static constexpr const char* BASE_KEY = "PasswordResetMenu/";
    // The caption colour of the form at rest, (215, 255, 253) in 8-bit.
    static constexpr engine::Color LABEL_COLOUR{215.0f / 255.0f, 1.0f, 253.0f / 255.0f, 1.0f};

    engine::Ref<UIEventTrigger> CancelButton;
    // Its object also carries the input's background sprite.
    engine::Ref<engine::TextInput> EmailInput;
    engine::Ref<engine::Label> PasswordResetLabel;
    engine::Ref<UIEventTrigger> ResetButton;

    void PasswordReset();
    void ResetPasswordResetMenuGUI();
    engine::Routine EmailBlink(engine::Color color);

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnFrame() override;

private:
    bool _wasTop = false;
};
