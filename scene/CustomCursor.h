#pragma once
// CustomCursor: the game's own mouse cursor, animated while a mouse button is held.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class CustomCursor : public engine::Component {
public:
    // Images of the click animation, in order.
    std::vector<std::string> CursorAnimation;
    std::string VantorCursor;
    // Animation frames per second; at least 1.
    std::int32_t FPS = 30;
    // Another component shows its own cursor: keep the normal one and animate nothing.
    bool OtherCursorInUse = false;
    engine::RoutineHandle _AnimatingCursor;

    void EnableCursorAnimation(bool enableCursor);
    engine::Routine AnimateCursor();

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void StopAnimation();
};
