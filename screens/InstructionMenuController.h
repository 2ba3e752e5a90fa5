#pragma once
// The instructions shown before a mini-game starts: the game's start component is held back, the
// instruction panel, a skip button and the score label show and the game's input is blocked,
// until WaitTime seconds have passed or the player skips.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Label;
}

class InstructionMenuController : public engine::Component {
public:
    engine::Ref<engine::Component> StartGameComponent;
    engine::Ref<engine::SceneObject> KeyboardInstructions;
    engine::Ref<engine::SceneObject> TabletInstructions;
    engine::Ref<engine::SceneObject> SkipButton;
    engine::Ref<engine::SceneObject> MouseInputBlock;
    // Switched only when there is no MouseInputBlock.
    std::vector<engine::Ref<engine::SceneObject>> ObjectsToEnable;
    engine::Ref<engine::Label> ScoreAwarded;
    std::int32_t WaitTime = 10;

    void SkipInstructions();

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    engine::Routine ShowInstructions();
    void HideInstructions();
};
