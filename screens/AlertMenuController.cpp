/*
 * Shows one shared alert dialog from any code through static calls. ShowAlert finds the dialog
 * through Instance, fills in its texts and has MenuControl open it. ForceClickAlert builds on
 * ShowAlert, then enlarges the input area and adds a second click action. OnStart stores the
 * dialog and binds its button; OnDestroy drops the stored reference.
 */
#include "screens/AlertMenuController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/store/Settings.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "scene/SceneController.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

namespace {

// Every scene's "AlertMenu" fills MenuControl::AlertMenuController.
[[maybe_unused]] const bool ALERT_REGISTERED =
    MenuControl::RegisterControllerSlot("AlertMenu", MenuControl::AlertMenuController);

}  // namespace

Ref<AlertMenuController> AlertMenuController::_Instance;

AlertMenuController* AlertMenuController::Instance() {
    // Because a found dialog is stored here, ShowAlert can work before the dialog's own OnStart
    // has run.
    if (!_Instance)
        if (auto* control = MenuControl::Instance())
            _Instance = control->Owner().GetComponentInChildren<AlertMenuController>(true);
    return _Instance.Get();
}

void AlertMenuController::OnStart() {
    _Instance = this;
    if (!MenuButton) return;
    auto* control = MenuControl::Instance();
    MenuButton->Add("", control, "CloseMenu", Ref<SuperMenu>(this));
    MenuButton->Add("", control, "PlayAudio", MenuButton);
}

void AlertMenuController::OnDestroy() {
    // If another dialog has stored itself in the meantime, its reference stays.
    if (_Instance.Get() == this) _Instance.Reset();
}

void AlertMenuController::ShowAlert(const std::string& content,
                                    std::optional<std::string> buttonText) {
    AlertMenuController* alert = Instance();
    if (!alert) {
        Log::Error("No AlertMenu in this scene!");
        return;
    }
    if (!alert->Owner().ActiveSelf()) alert->Owner().SetActive(true);
    if (alert->MenuLabel) alert->MenuLabel->SetText(content);
    // An empty buttonText is shown as it is; only a missing one falls back to the localized close
    // caption.
    std::string caption =
        buttonText ? *buttonText : Localization::Get(std::string(BASE_KEY) + "ButtonClose");
    if (alert->MenuButton)
        if (auto* label = alert->MenuButton->Owner().GetComponentInChildren<Label>(true))
            label->SetText(caption);
    if (auto* control = MenuControl::Instance()) control->OpenMenu(alert);
}

void AlertMenuController::ForceClickAlert() {
    ShowAlert(Localization::Get(std::string(BASE_KEY) + "ForceUpdate"),
              Localization::Get(std::string(BASE_KEY) + "ButtonUpdate"));
    AlertMenuController* alert = Instance();
    if (!alert) return;
    if (auto* box = alert->GetComponent<BoxCollider>()) box->Size = {1280, 720, 1};
    if (!alert->MenuButton) return;
    // The version check can refuse the client again and again; the store page opens once a click.
    auto& clicks = alert->MenuButton->onClick;
    // After OnStart the list holds CloseMenu and PlayAudio, so the first forced alert adds the
    // store action; the next one finds its name and adds nothing.
    bool bound = std::any_of(clicks.begin(), clicks.end(), [](const EventHandler& h) {
        return h.methodName == "GoToMiniGameWebsite";
    });
    if (!bound)
        alert->MenuButton->Add("", SceneController::OfMainCamera(), "GoToMiniGameWebsite",
                               Settings::Current().StorePageUrl);
}
