/*
 * Runs a single dialog that serves many questions. An initialiser first calls ResetToDefault to
 * undo what the previous question changed, then replaces the list of actions on Yes; No keeps the
 * actions it gets in OnStart. Clicks go through the triggers, while OnFrame fires the current
 * button's actions from the keyboard. The current button is an iterator into _Buttons, usable only
 * once BuildButtonList has run, which _HasCurrentButton records.
 */
#include "screens/YesNoMenuController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "engine/widgets/Sprite.h"
#include "scene/SceneController.h"
#include "ui/MenuControl.h"

using namespace engine;

namespace {

// Every scene's "YesNoMenu" fills MenuControl::YesNoMenuController.
[[maybe_unused]] const bool YES_NO_REGISTERED =
    MenuControl::RegisterControllerSlot("YesNoMenu", MenuControl::YesNoMenuController);

}  // namespace

namespace {

// Null when the button is not set or has no label below it; callers test for both at once.
Label* CaptionOf(const Ref<UIEventTrigger>& button) {
    return button ? button->Owner().GetComponentInChildren<Label>(true) : nullptr;
}

Button* ButtonOf(const Ref<UIEventTrigger>& button) {
    return button ? button->GetComponent<Button>() : nullptr;
}

}  // namespace

// Copies the references as they are now, so YesButton and NoButton must be set before this runs.
// Both are pushed even when empty, so begin() can be dereferenced, though the Ref it yields may be
// null.
void YesNoMenuController::BuildButtonList() {
    _Buttons.clear();
    _Buttons.push_back(YesButton);
    _Buttons.push_back(NoButton);
    _CurrentButton = _Buttons.begin();
    _HasCurrentButton = true;
    if (auto* b = ButtonOf(*_CurrentButton)) _CurrentButtonNormalSprite = b->NormalSprite;
}

void YesNoMenuController::OnCreate() {
    BuildButtonList();
    // Every scene starts with the dialog closed.
    if (auto* control = MenuControl::Instance())
        control->CloseMenu(this);
    else
        IsMenuOpen = false;
}

// Yes gets only its click sound here; its real action comes from an initialiser, which clears this
// list first. No plays its sound and then closes the dialog.
void YesNoMenuController::OnStart() {
    auto* control = MenuControl::Instance();
    if (YesButton) YesButton->Add("", control, "PlayAudio", YesButton);
    if (NoButton) {
        NoButton->Add("", control, "PlayAudio", NoButton);
        NoButton->Add("", control, "CloseMenu", Ref<SuperMenu>(this));
    }
    HideInputLabel();
    if (YesNoLabel) YesNoLabel->SetFontSize(_DefaultFontSize);
}

void YesNoMenuController::OnFrame() {
    auto* control = MenuControl::Instance();
    // Stands before the IsTop test because the colliders must also come back on when this dialog
    // is no longer on top.
    if (StateMachineMenuCamera) {
        SuperMenu* top = control ? control->GetTopMenu().Get() : nullptr;
        bool covered = top && (top == MenuControl::YesNoMenu.Get() ||
                               top == MenuControl::AudioSettingsMenu.Get());
        for (auto* c : StateMachineMenuCamera->GetComponentsInChildren<Collider>(true))
            c->SetEnabled(!covered);
    }
    if (!IsTop()) return;
    // Acts on release, not on press, so a key held down confirms once.
    if (!Input::GetKeyUp(Key::Return) && !Input::GetKeyUp(Key::KeypadEnter) &&
        !Input::GetKeyUp(Key::Space))
        return;
    UIEventTrigger* current = CurrentButton();
    if (!current) return;
    // Over a copy: an action may change the list it came from.
    EventHandlerList actions = current->onClick;
    current->Fire(actions);
}

// Null before the list is built or when the Yes reference is empty. The flag is needed because a
// default-constructed iterator must not be dereferenced.
UIEventTrigger* YesNoMenuController::CurrentButton() const {
    return _HasCurrentButton ? _CurrentButton->Get() : nullptr;
}

void YesNoMenuController::HideInputLabel() {
    if (YesNoInputLabel) YesNoInputLabel->Owner().SetActive(false);
}

// Restores captions, font size and button sprite, but leaves the actions on Yes alone; each
// initialiser clears those itself.
void YesNoMenuController::ResetToDefault() {
    HideInputLabel();
    if (auto* yes = CaptionOf(YesButton))
        yes->SetText(Localization::Get(std::string(BASE_KEY) + "YesButtonLabel"));
    if (auto* no = CaptionOf(NoButton))
        no->SetText(Localization::Get(std::string(BASE_KEY) + "NoButtonLabel"));
    if (YesNoLabel) YesNoLabel->SetFontSize(_DefaultFontSize);
    // Builds the list if the creation step has not run yet. OnCreate also closes the dialog, so
    // call an initialiser before opening it, not after.
    if (!_HasCurrentButton) OnCreate();
    if (auto* b = ButtonOf(*_CurrentButton)) {
        // The remembered sprite belongs to the button that is current now, so it is put back
        // before the iterator moves to the first button and that one's sprite is remembered.
        b->NormalSprite = _CurrentButtonNormalSprite;
        if (auto* sprite = b->GetComponent<Sprite>(); sprite && !b->NormalSprite.empty())
            sprite->SetSpriteName(b->NormalSprite);
    }
    _CurrentButton = _Buttons.begin();
    if (auto* b = ButtonOf(*_CurrentButton)) _CurrentButtonNormalSprite = b->NormalSprite;
}

void YesNoMenuController::InitQuitMenu() {
    ResetToDefault();
    if (!YesButton) return;
    // Clearing the list drops Yes's click sound too: the game is going.
    YesButton->onClick.clear();
    YesButton->Add("", SceneController::OfMainCamera(), "QuitGame");
    if (YesNoLabel) YesNoLabel->SetText(Localization::Get(std::string(BASE_KEY) + "Quit Game?"));
}

// Like the quit question, this puts a single action on Yes and adds no CloseMenu after it.
void YesNoMenuController::InitAccountChangeMenu() {
    ResetToDefault();
    if (!YesButton) return;
    YesButton->onClick.clear();
    YesButton->Add("", SceneController::OfMainCamera(), "ReturnToLogin");
    if (YesNoLabel)
        YesNoLabel->SetText(Localization::Get(std::string(BASE_KEY) + "Return to Login"));
}

// Sets neither question text nor action; Yes is left with an empty list, without even its click
// sound.
void YesNoMenuController::InitYesNoMenu(const std::string&) {
    ResetToDefault();
    if (YesButton) YesButton->onClick.clear();
}

// Takes the action by value and moves it into the list. Without a Yes button the action is dropped
// and the text stays unchanged.
void YesNoMenuController::InitYesNoMenuText(const std::string& body, EventHandler action) {
    ResetToDefault();
    if (!YesButton) return;
    YesButton->onClick.clear();
    YesButton->onClick.push_back(std::move(action));
    // Added after the caller's action, so the action runs while the dialog is still open.
    YesButton->Add("", MenuControl::Instance(), "CloseMenu", MenuControl::YesNoMenu);
    if (YesNoLabel) YesNoLabel->SetText(body);
}

// InitYesNoMenuText is not in the table, so it can be called directly but not by operation name.
const Operations& YesNoMenuController::OperationTable() {
    static const Operations ops =
        Operations(SuperMenu::OperationTable())
            .Add("InitQuitMenu", &YesNoMenuController::InitQuitMenu)
            .Add("InitAccountChangeMenu", &YesNoMenuController::InitAccountChangeMenu)
            .Add("InitYesNoMenu", &YesNoMenuController::InitYesNoMenu)
            .Add("ResetToDefault", &YesNoMenuController::ResetToDefault);
    return ops;
}
