#pragma once
// ButtonOffset: nudges its object's elements while hovered or pressed, and puts them back.
#include "engine/widgets/InputDispatcher.h"

namespace engine {

class ButtonOffset : public Component, public PointerReceiver {
public:
    Vector2 Hover{};
    Vector2 Pressed{2, 2};

    void OnHover(bool over) override;
    void OnPress(bool pressed) override;
    void OnDisable() override;

private:
    void MoveTo(Vector2 offset);
    Vector2 _applied{};
    bool _over = false;
};

}  // namespace engine
