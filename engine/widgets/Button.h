#pragma once
// Button: the look of a clickable control. While enabled it shows the hover and pressed sprites
// (when given) on the sprite of its object and goes back to the normal sprite after.
#include <string>

#include "engine/widgets/Element.h"
#include "engine/widgets/InputDispatcher.h"

namespace engine {

class Button : public Element, public PointerReceiver {
public:
    using Element::Element;

    std::string NormalSprite;
    std::string HoverSprite;
    std::string PressedSprite;

    void OnCreate() override;
    void OnHover(bool over) override;
    void OnPress(bool pressed) override;
    void OnDisable() override;

private:
    void Show(const std::string& sprite);
    bool _over = false;
};

}  // namespace engine
