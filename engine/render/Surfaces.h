#pragma once
// Drawn things the renderer offers beside the interface widgets: a lens flare (an additive glow
// whose brightness fades it) and a picture surface (a movie shown on a rectangle).
#include <string>

#include "engine/render/Camera.h"
#include "engine/widgets/Widget.h"

namespace engine {

class LensFlare : public Widget {
public:
    using Widget::Widget;
    // 1 is full strength; at 0 or below nothing is drawn. Not clamped: a fade may go below 0.
    float Brightness = 1.0f;
    // An interface image; empty draws the built-in soft round glow.
    std::string ImageName;
};

class PictureSurface : public Widget {
public:
    using Widget::Widget;
    PictureSource Source;
    // Keep the picture's proportions inside the rectangle (bars stay transparent).
    bool KeepAspect = true;
};

}  // namespace engine
