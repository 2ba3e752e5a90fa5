/*
 * Lets the player choose the language of the texts and keeps the choice in the "Language"
 * preference for later runs. Several of these controllers can sit beside one shared label: each
 * holds its own language name and selected flag, and they find one another through the label's
 * parent. Hovering only previews a name or scales a button, while UpdateLanguageText saves and
 * switches the language. The saved language is applied on creation, before the start step looks up
 * its texts.
 */
#include "screens/LanguageSelectionMenuController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/SystemLanguage.h"
#include "engine/store/Preferences.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "engine/widgets/Tween.h"
#include "screens/LoginMenuController.h"
#include "screens/TextRules.h"
#include "ui/Arguments.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"
#include "webservice/WebserviceController.h"

using namespace engine;

namespace {

// The login scene's "LanguageSelectionMenu" fills MenuControl::LanguageSelectionMenuController.
[[maybe_unused]] const bool LANGUAGE_SELECTION_REGISTERED = MenuControl::RegisterControllerSlot(
    "LanguageSelectionMenu", MenuControl::LanguageSelectionMenuController);

}  // namespace

namespace {

// Does nothing for an empty reference or a button without a tween, so callers need no checks, not
// even on the first choice when there is no previous button.
void PlayTweenOf(const Ref<UIEventTrigger>& button, bool forward) {
    if (!button) return;
    if (auto* tween = button->GetComponent<Tween>()) tween->Play(forward);
}

}  // namespace

// Turns a button's object name into a language name: "GermanButton" gives "German". Each pass
// removes the 6 letters of "Button" and searches again from the start, so repeated ones go too.
std::string LanguageSelectionMenuController::LanguageOf(const std::string& objectName) {
    std::string out = objectName;
    for (auto at = out.find("Button"); at != std::string::npos; at = out.find("Button"))
        out.erase(at, 6);
    return out;
}

// Gives a language only if Localization has it; a missing, empty or unknown value counts as no
// choice, and callers then fall back to another language.
std::optional<std::string> LanguageSelectionMenuController::SavedLanguage() {
    auto saved = Preferences::GetString("Language");
    if (!saved || saved->empty()) return std::nullopt;
    auto known = Localization::Languages();
    if (std::find(known.begin(), known.end(), *saved) == known.end()) return std::nullopt;
    return saved;
}

// An unknown saved language is logged but stays in the preferences, and the current language is
// kept.
void LanguageSelectionMenuController::ApplySavedLanguage() {
    auto saved = SavedLanguage();
    if (!saved) {
        if (auto text = Preferences::GetString("Language"); text && !text->empty())
            Log::Warning("The saved language " + *text + " has no texts here; it stays " +
                         Localization::Language());
        return;
    }
    // With several controllers in a scene, the first one makes the switch and the others find
    // nothing left to do.
    if (*saved != Localization::Language()) Localization::SetLanguage(*saved);
}

void LanguageSelectionMenuController::OnCreate() {
    ApplySavedLanguage();
}

void LanguageSelectionMenuController::OnStart() {
    // The language an earlier run chose stands where the device's would.
    const std::string system = SavedLanguage().value_or(SystemLanguage());
    if (CurrentLanguageLabel) CurrentLanguageLabel->SetText(Localization::Get(BASE_KEY + system));

    // Cleared first so that the list holds just the buttons found now.
    Buttons.clear();
    for (auto* t : Owner().GetComponentsInChildren<UIEventTrigger>())
        Buttons.push_back({LanguageOf(t->Name()), Ref<UIEventTrigger>(t)});
    auto* control = MenuControl::Instance();
    Ref<LanguageSelectionMenuController> self(this);
    for (auto& b : Buttons) {
        // Hovering over goes straight to the menu control, but hovering out goes through this
        // controller, whose DeselectIcon spares the chosen language's button.
        b.Button->Add("onHoverOver", control, "SelectIcon", b.Button);
        b.Button->Add("onHoverOut", self, "DeselectIcon", b.Button);
        b.Button->Add("", self, "UpdateLanguageText", b.Button);
    }
    _ScaleTween = GetComponent<Tween>();
    // This controller stands for the language in force if its name equals the language's plain
    // name or the translated name the label now shows.
    if (_LanguageName == system ||
        (CurrentLanguageLabel && CurrentLanguageLabel->Text() == _LanguageName)) {
        // Grow has to come before SelectLanguage, because it does nothing once the selected flag
        // is set.
        Grow();
        SelectLanguage({});
    }
    _IsInitialized = true;
}

// Makes the button's language the current one. The label is written again after the switch because
// the lookup then gives the name in the new language.
void LanguageSelectionMenuController::UpdateLanguageText(const Ref<UIEventTrigger>& button) {
    if (!button) return;
    const std::string name = LanguageOf(button->Name());
    if (CurrentLanguageLabel) CurrentLanguageLabel->SetText(name);
    Preferences::SetString("Language", name);
    Localization::SetLanguage(name);
    if (CurrentLanguageLabel) CurrentLanguageLabel->SetText(Localization::Get(BASE_KEY + name));
    // This text is joined from a translated word and the version number, so it has to be put
    // together again after the switch.
    if (auto login = MenuControl::LoginMenuController; login && login->VersionLabel)
        login->VersionLabel->SetText(Localization::Get("LoginMenu/Version") + " " +
                                     WebserviceController::VERSION);
    // Keeps the name as the label shows it, translated, which is the form the other methods
    // compare and restore.
    if (CurrentLanguageLabel) _LanguageName = CurrentLanguageLabel->Text();
    // Backward first, then forward: if the same button is chosen twice, its last order is still to
    // play forward.
    PlayTweenOf(_PreviousLanguageButton, false);
    _PreviousLanguageButton = button;
    PlayTweenOf(button, true);
}

// A preview: only the label changes, while the preference and the current language stay as they
// are.
void LanguageSelectionMenuController::DisplayLanguage(const Ref<UIEventTrigger>& button) {
    if (!button || !CurrentLanguageLabel) return;
    CurrentLanguageLabel->SetText(Localization::Get(BASE_KEY + LanguageOf(button->Name())));
}

std::vector<LanguageSelectionMenuController*>
LanguageSelectionMenuController::ControllersBesideLabel() const {
    // The order of this list decides which language follows which in ChangeSecondaryLanguage.
    // Without a label or a parent it is empty.
    SceneObject* parent = CurrentLanguageLabel ? CurrentLanguageLabel->Owner().Parent() : nullptr;
    if (!parent) return {};
    return parent->GetComponentsInChildren<LanguageSelectionMenuController>(true);
}

// Ends a preview by putting back the name held by the first selected controller. A controller that
// is itself selected leaves the label alone, and its Shrink has no effect.
void LanguageSelectionMenuController::RevertToOriginalLanguage() {
    if (!_IsSelected && CurrentLanguageLabel)
        for (auto* c : ControllersBesideLabel())
            if (c->_IsSelected) {
                CurrentLanguageLabel->SetText(c->_LanguageName);
                break;
            }
    Shrink();
}

// The argument is not used, so OnStart can pass an empty reference.
void LanguageSelectionMenuController::SelectLanguage(const Ref<UIEventTrigger>&) {
    _IsSelected = true;
    DeselectAllOthers();
}

void LanguageSelectionMenuController::DeselectLanguage() {
    // The flag must be cleared first, or Shrink would take the button for selected and leave it
    // large.
    _IsSelected = false;
    Shrink();
}

void LanguageSelectionMenuController::Grow() {
    // A selected button keeps its size, so hovering over or leaving it starts no tween.
    if (_ScaleTween && !_IsSelected) _ScaleTween->PlayForward();
}

void LanguageSelectionMenuController::Shrink() {
    if (_ScaleTween && !_IsSelected) _ScaleTween->PlayReverse();
}

void LanguageSelectionMenuController::DeselectAllOthers() {
    SceneObject* parent = CurrentLanguageLabel ? CurrentLanguageLabel->Owner().Parent() : nullptr;
    if (!parent) return;
    // The walk stops short of the last child: a button placed last is never deselected here.
    const auto& children = parent->Children();
    // Comparing i + 1 with the size, rather than i with size - 1, also holds for an empty list,
    // where the unsigned subtraction would wrap round.
    for (std::size_t i = 0; i + 1 < children.size(); ++i) {
        SceneObject& child = *children[i];
        if (child.Name().find("Button") == std::string::npos) continue;
        if (child.Name() == Owner().Name()) continue;
        auto* other = child.GetComponent<LanguageSelectionMenuController>();
        // The walk goes on past unselected siblings and ends at the first selected one, so one
        // call deselects at most one.
        if (!other || !other->_IsSelected) continue;
        other->_IsSelected = false;
        other->Shrink();
        return;
    }
}

// The button of the language chosen last keeps its highlight when the pointer leaves it.
void LanguageSelectionMenuController::DeselectIcon(const Ref<UIEventTrigger>& button) {
    if (button && button == _PreviousLanguageButton) return;
    if (auto* control = MenuControl::Instance()) control->DeselectIcon(button);
}

// Moves on to the next controller's language when this one's is already taken as the primary
// language. It is a routine because it may have to wait for OnStart, which sets _IsInitialized as
// its last step.
Routine LanguageSelectionMenuController::ChangeSecondaryLanguage(bool initialCheck) {
    if (!_IsInitialized) co_await Seconds(0.25);
    auto list = ControllersBesideLabel();
    auto at = std::find(list.begin(), list.end(), this);
    if (at == list.end()) co_return;
    bool last = std::next(at) == list.end();
    // The last controller is followed by the first: of three, the third moves on to the first. A
    // lone controller is its own next.
    Ref<LanguageSelectionMenuController> next(last ? list.front() : *std::next(at));
    // Each step acts on the language of next's own button.
    Ref<UIEventTrigger> button(next->GetComponent<UIEventTrigger>());
    if (!button) {
        Log::Warning("The language after " + Owner().Name() + " has no button to switch to.");
        co_return;
    }
    // Both sides are trimmed before comparing, so spaces around a label's text do not count as a
    // difference.
    const std::string mine = textrules::Trim(_LanguageName);
    // On the initial check a clash with the device's language only shows and selects the next one;
    // nothing is saved and the texts keep their language.
    if (initialCheck && mine == SystemLanguage()) {
        next->DisplayLanguage(button);
        next->SelectLanguage(button);
        co_return;
    }
    if (!_PrimaryLabel || mine != textrules::Trim(_PrimaryLabel->Text())) co_return;
    // The calls run on the next controller, so its own name and previous button are updated. In
    // either order the label ends up with the name looked up after the switch.
    if (last) {
        next->UpdateLanguageText(button);
        next->DisplayLanguage(button);
        next->SelectLanguage(button);
    } else {
        next->DisplayLanguage(button);
        next->SelectLanguage(button);
        next->UpdateLanguageText(button);
    }
}

const Operations& LanguageSelectionMenuController::OperationTable() {
    using C = LanguageSelectionMenuController;
    // Built once, on first use, from a copy of SuperMenu's table, so the base menu's operations
    // stay available by name.
    static const Operations ops = [] {
        Operations o(SuperMenu::OperationTable());
        uiargs::AddComponentOperation(o, "UpdateLanguageText", &C::UpdateLanguageText);
        uiargs::AddComponentOperation(o, "DisplayLanguage", &C::DisplayLanguage);
        uiargs::AddComponentOperation(o, "SelectLanguage", &C::SelectLanguage);
        uiargs::AddComponentOperation(o, "DeselectIcon", &C::DeselectIcon);
        o.Add("RevertToOriginalLanguage", &C::RevertToOriginalLanguage)
            .Add("DeselectLanguage", &C::DeselectLanguage)
            .Add("Grow", &C::Grow)
            .Add("Shrink", &C::Shrink)
            .Add("DeselectAllOthers", &C::DeselectAllOthers)
            .AddRaw("ChangeSecondaryLanguage", 1, [](Component& c, const std::any* a) {
                // A missing argument, or one that is not a bool, counts as false. The operation is
                // added raw because the method returns a routine, which has to be handed to
                // StartRoutine.
                bool initial = false;
                if (a)
                    if (auto* b = std::any_cast<bool>(a)) initial = *b;
                auto& s = static_cast<C&>(c);
                s.StartRoutine(s.ChangeSecondaryLanguage(initial));
            });
        return o;
    }();
    return ops;
}
