#include "engine/widgets/Button.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Sprite.h"

namespace engine {

void Button::OnCreate() {
    // The normal look is the sprite the scene gave the object, unless one was named.
    if (NormalSprite.empty())
        if (auto* s = GetComponent<Sprite>()) NormalSprite = s->SpriteName();
}

void Button::Show(const std::string& sprite) {
    if (auto* s = GetComponent<Sprite>(); s && !sprite.empty()) s->SetSpriteName(sprite);
}

void Button::OnHover(bool over) {
    _over = over;
    Show(over && !HoverSprite.empty() ? HoverSprite : NormalSprite);
}

void Button::OnPress(bool pressed) {
    if (pressed && !PressedSprite.empty())
        Show(PressedSprite);
    else
        Show(_over && !HoverSprite.empty() ? HoverSprite : NormalSprite);
}

void Button::OnDisable() {
    Show(NormalSprite);
}

}  // namespace engine
