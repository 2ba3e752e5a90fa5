/*
 * Takes an instruction screen from shown to finished. OnStart launches a routine that shows the
 * screen, waits and then finishes it; SkipInstructions, reached by name through the operation
 * table, finishes it at once. A skip leaves the routine waiting, so its closing steps still run
 * later; they set fixed states instead of toggling, which keeps a repeat from showing the
 * instructions again.
 */
#include "screens/InstructionMenuController.h"

#include "engine/widgets/Label.h"

using namespace engine;

namespace {

void Show(const Ref<SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

}  // namespace

void InstructionMenuController::OnCreate() {
    if (StartGameComponent) StartGameComponent->SetEnabled(false);
}

void InstructionMenuController::OnStart() {
    StartRoutine(ShowInstructions());
}

Routine InstructionMenuController::ShowInstructions() {
    Show(TabletInstructions, true);
    Show(KeyboardInstructions, false);
    Show(SkipButton, true);
    if (ScoreAwarded) ScoreAwarded->SetEnabled(true);
    // The listed objects go the opposite way to the block: block on, or without one, objects off.
    if (MouseInputBlock)
        Show(MouseInputBlock, true);
    else
        for (auto& o : ObjectsToEnable) Show(o, false);

    co_await Seconds(WaitTime);

    Show(TabletInstructions, false);
    Show(KeyboardInstructions, false);
    Show(SkipButton, false);
    if (ScoreAwarded) ScoreAwarded->SetEnabled(false);
    if (MouseInputBlock)
        Show(MouseInputBlock, false);
    else
        for (auto& o : ObjectsToEnable) Show(o, true);
    // After a skip the component is usually on already, and the check then avoids enabling it
    // twice.
    if (StartGameComponent && !StartGameComponent->Enabled()) StartGameComponent->SetEnabled(true);
}

void InstructionMenuController::SkipInstructions() {
    Show(KeyboardInstructions, false);
    Show(TabletInstructions, false);
    Show(SkipButton, false);
    if (MouseInputBlock)
        Show(MouseInputBlock, false);
    else
        for (auto& o : ObjectsToEnable) Show(o, true);
    if (ScoreAwarded) ScoreAwarded->SetEnabled(false);
    if (StartGameComponent) StartGameComponent->SetEnabled(true);
}

const Operations& InstructionMenuController::OperationTable() {
    static const Operations ops =
        Operations(Component::OperationTable())
            .Add("SkipInstructions", &InstructionMenuController::SkipInstructions);
    return ops;
}
