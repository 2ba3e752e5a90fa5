#pragma once
// ScrollView: scrolls the content below its object (it sits on a panel's object). The offset is
// how far the content has moved from its start position; ResetPosition goes back to the start.
#include "engine/widgets/Element.h"
#include "engine/widgets/InputDispatcher.h"

namespace engine {

class ScrollView : public Component {
public:
    // Which ways the content may move.
    bool Horizontal = false;
    bool Vertical = true;

    // How far one notch of the mouse wheel moves the content, while the pointer is over the view
    // (anywhere, for a view whose panel has no area of its own).
    float WheelStep = 40;

    Vector2 Offset() const { return _offset; }
    // Moves the content by `delta` (restricted to the allowed directions).
    void Scroll(Vector2 delta);
    void ResetPosition();

    void OnFrame() override;

private:
    Vector2 _offset{};
};

// DragScrollArea: dragging on its object scrolls the scroll view above it.
class DragScrollArea : public Component, public PointerReceiver {
public:
    void OnDrag(Vector2 delta) override;
};

}  // namespace engine
