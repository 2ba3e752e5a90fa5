#pragma once
// TouchHoverController: hover for touch screens. The trigger under the first finger gets
// hover-over (and the one before hover-out) as the mouse would give them; a second finger
// does not take the hover away, lifting every finger clears it.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "ui/UIEventTrigger.h"

class TouchHoverController : public engine::Component {
public:
    void OnStart() override;
    void OnFrame() override;

    std::int32_t _LastFingerId = -1;
    engine::Ref<UIEventTrigger> _LastHoveredOver;
};
