#pragma once
// The language selection: one button per interface language beside a label naming the current
// one. A click switches every localized text to that language, saves the choice, refreshes the
// login screen's version line and grows the clicked button while the one clicked before shrinks
// back. One controller sits on each language button and one on the menu's object; they share the
// label, and the buttons are children of the label's parent, named like their language with
// "Button" after it.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "ui/SuperMenu.h"

namespace engine {
class Label;
class Tween;
}  // namespace engine
class UIEventTrigger;

struct LanguageSelectionButton {
    // The button object's name with every "Button" removed.
    std::string Name;
    engine::Ref<UIEventTrigger> Button;
};

class LanguageSelectionMenuController : public SuperMenu {
public:
    static constexpr const char* BASE_KEY = "LanguageSelectionMenu/";

    engine::Ref<engine::Label> CurrentLanguageLabel;
    std::vector<LanguageSelectionButton> Buttons;
    bool _IsInitialized = false;
    bool _IsSelected = false;
    std::string _LanguageName;
    engine::Ref<engine::Label> _PrimaryLabel;
    engine::Ref<engine::Tween> _ScaleTween;
    engine::Ref<UIEventTrigger> _PreviousLanguageButton;

    void UpdateLanguageText(const engine::Ref<UIEventTrigger>& button);
    void DisplayLanguage(const engine::Ref<UIEventTrigger>& button);
    void RevertToOriginalLanguage();
    void SelectLanguage(const engine::Ref<UIEventTrigger>& button);
    void DeselectLanguage();
    void Grow();
    void Shrink();
    void DeselectAllOthers();
    void DeselectIcon(const engine::Ref<UIEventTrigger>& button);
    engine::Routine ChangeSecondaryLanguage(bool initialCheck);

    // Applies the language saved under "Language" by an earlier run, when the tables know it.
    static void ApplySavedLanguage();
    // The "Language" preference when the tables know that language.
    static std::optional<std::string> SavedLanguage();
    // An object name with every "Button" removed.
    static std::string LanguageOf(const std::string& objectName);

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    std::vector<LanguageSelectionMenuController*> ControllersBesideLabel() const;
};
