#pragma once
// Sprite: an image from the interface atlas by name, tinted by its colour; drawn while enabled.
#include <string>

#include "engine/widgets/Widget.h"

namespace engine {

class Sprite : public Widget {
public:
    Sprite() = default;
    explicit Sprite(Rect bounds, std::string spriteName = "")
        : Widget(bounds), _spriteName(std::move(spriteName)) {}

    const std::string& SpriteName() const { return _spriteName; }
    void SetSpriteName(std::string name) {
        _spriteName = std::move(name);
        MarkChanged();
    }

private:
    std::string _spriteName;
};

}  // namespace engine
