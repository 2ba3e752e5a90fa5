#pragma once
// The alert dialog: a message and one button that closes it. ShowAlert lets any code show one
// without holding the dialog; the forced-update alert covers the whole interface and sends the
// player to the app's store page.
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "ui/SuperMenu.h"

namespace engine {
class Label;
}
class UIEventTrigger;

class AlertMenuController : public SuperMenu {
public:
    static constexpr const char* BASE_KEY = "AlertMenu/";

    // The dialog's only button; a label in its tree is the caption.
    engine::Ref<UIEventTrigger> MenuButton;
    engine::Ref<engine::Label> MenuLabel;

    // The stored dialog, else the first one under the scene's menu manager (inactive included).
    static AlertMenuController* Instance();
    // Shows `content` as it is; without `buttonText` the button reads "AlertMenu/ButtonClose".
    static void ShowAlert(const std::string& content,
                          std::optional<std::string> buttonText = std::nullopt);
    // The forced-update alert: the whole interface is its input area and its button also opens
    // the store page (the StorePageUrl setting).
    static void ForceClickAlert();

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    static engine::Ref<AlertMenuController> _Instance;
};
