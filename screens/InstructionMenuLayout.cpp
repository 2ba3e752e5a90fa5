/*
 * Builds the instruction screen's objects under a parent and stores each in the controller's
 * matching field, so the controller can switch them without looking them up by name. The game name
 * is only a prefix for the text keys: "Maze" gives "Maze/TabletInstructions".
 */
#include "screens/InstructionMenuLayout.h"

#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Sprite.h"
#include "screens/InstructionMenuController.h"
#include "screens/LayoutParts.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

InstructionMenuController* InstructionMenuLayout(SceneObject* parent, const std::string& game) {
    auto* menu = SceneObject::Create("InstructionMenu", parent);
    menu->AddComponent<Panel>(Rect{0, 0, 1280, 720})->SetDepth(50);
    auto* instructions = menu->AddComponent<InstructionMenuController>();

    auto* tablet = SceneObject::Create("TabletInstructions", menu);
    tablet->AddComponent<Sprite>(Rect{240, 120, 800, 400}, "Panel");
    layout::Text("Text", tablet, {260, 140, 760, 360}, game + "/TabletInstructions");
    instructions->TabletInstructions = tablet;
    // Text returns the label, but the controller switches whole objects, so the label's owner is
    // stored.
    instructions->KeyboardInstructions =
        &layout::Text("KeyboardInstructions", menu, {260, 140, 760, 360},
                      game + "/KeyboardInstructions")
             ->Owner();
    instructions->ScoreAwarded =
        layout::Text("ScoreAwarded", menu, {240, 540, 800, 40}, game + "/ScoreAwarded");

    auto* block = SceneObject::Create("MouseInputBlock", menu);
    auto* cover = block->AddComponent<Sprite>(Rect{0, 0, 1280, 720});
    // The clear colour hides the cover while its sprite still spans the 1280 x 720 area.
    cover->SetColor(Color::Clear());
    block->AddComponent<BoxCollider>();
    instructions->MouseInputBlock = block;

    auto* skip = layout::Button("SkipButton", menu, {1060, 620, 180, 60}, "InstructionMenu/Skip");
    // Raised above the input block, caption and all, so it stays visible and clickable.
    skip->Owner().GetComponent<Sprite>()->SetDepth(10);
    skip->Owner().FindChild("SkipButtonCaption")->GetComponent<Label>()->SetDepth(11);
    // The empty event name is the click; the operation name must match the one in the controller's
    // OperationTable.
    skip->Add("", instructions, "SkipInstructions");
    instructions->SkipButton = &skip->Owner();
    return instructions;
}
