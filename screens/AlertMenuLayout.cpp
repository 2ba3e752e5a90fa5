/*
 * Builds the alert dialog under a parent object and gives its controller the message label and the
 * button it works with.
 */
#include "screens/AlertMenuLayout.h"

#include "engine/widgets/Label.h"
#include "screens/AlertMenuController.h"
#include "screens/LayoutParts.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

SceneObject* AlertMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("AlertMenu", parent, false);
    auto* alert = menu->AddComponent<AlertMenuController>();
    layout::Modal(menu, layout::ALERT_DEPTH);
    // The text starts empty because ShowAlert sets it before each opening.
    alert->MenuLabel = layout::CenteredText("Message", menu, {400, 290, 480, 90}, "");
    alert->MenuButton = layout::Button("Close", menu, {565, 400, 150, 50}, "AlertMenu/Close");
    layout::PlaceClosed(menu);
    return menu;
}
