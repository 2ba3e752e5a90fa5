#pragma once
// AlphaGroup: a panel whose alpha covers everything drawn in it (a full-screen black overlay
// fades a scene in and out this way), with a flag that says whether it is meant to take input.
#include "engine/widgets/Panel.h"

namespace engine {

class AlphaGroup : public Panel {
public:
    using Panel::Panel;

    // Held within 0..1.
    void SetAlpha(float a) { Panel::SetAlpha(a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a)); }
    // Cleared once a fade has ended, so an overlay with controls no longer counts as in use.
    bool Interactive = true;
};

}  // namespace engine
