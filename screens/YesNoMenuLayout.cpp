/*
 * Builds the yes/no dialog in its closed state and hands the labels and buttons to the controller,
 * which fills in the question later.
 */
#include "screens/YesNoMenuLayout.h"

#include "engine/widgets/Label.h"
#include "screens/LayoutParts.h"
#include "screens/YesNoMenuController.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

SceneObject* YesNoMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("YesNoMenu", parent, false);
    auto* y = menu->AddComponent<YesNoMenuController>();
    layout::Modal(menu, layout::QUESTION_DEPTH);
    y->YesNoLabel = layout::CenteredText("Question", menu, {340, 250, 600, 100}, "");
    y->YesNoInputLabel = layout::CenteredText("Input", menu, {400, 350, 480, 30}, "", 18);
    // Yes spans 470 to 630 and No 650 to 810, so the pair is centred on 640 like both labels.
    y->YesButton = layout::Button("Yes", menu, {470, 410, 160, 50}, "YesNoMenu/Yes");
    y->NoButton = layout::Button("No", menu, {650, 410, 160, 50}, "YesNoMenu/No");
    layout::PlaceClosed(menu);
    return menu;
}
