#pragma once
// The yes/no dialog. No always closes it; what Yes does is set up before each opening by one of
// the initialisers (quit, change of account, or the caller's own action). While it is the top
// menu, releasing Return, keypad Enter or Space confirms the current button, which is Yes.
#include <cstdint>
#include <list>
#include <string>

#include "engine/core/Ref.h"
#include "ui/SuperMenu.h"
#include "ui/UIEventTrigger.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

class YesNoMenuController : public SuperMenu {
public:
    static constexpr const char* BASE_KEY = "YesNoMenu/";

    engine::Ref<UIEventTrigger> NoButton;
    engine::Ref<UIEventTrigger> YesButton;
    engine::Ref<engine::Label> YesNoInputLabel;
    engine::Ref<engine::Label> YesNoLabel;
    // The scene graphs' menu camera, if any: its colliders are off while this dialog or the
    // audio settings menu is on top.
    engine::Ref<engine::SceneObject> StateMachineMenuCamera;
    std::int32_t _DefaultFontSize = 30;

    void InitQuitMenu();
    void InitAccountChangeMenu();
    // Yes does nothing until the caller adds its own actions; `sceneName` is not read.
    void InitYesNoMenu(const std::string& sceneName);
    // Yes runs `action`, then closes the dialog; `body` is shown as it is.
    void InitYesNoMenuText(const std::string& body, EventHandler action);
    void ResetToDefault();

    // The button the keyboard confirms; none before the creation step.
    UIEventTrigger* CurrentButton() const;

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    void BuildButtonList();
    void HideInputLabel();

    std::list<engine::Ref<UIEventTrigger>> _Buttons;
    std::list<engine::Ref<UIEventTrigger>>::iterator _CurrentButton;
    bool _HasCurrentButton = false;
    std::string _CurrentButtonNormalSprite;
};
