#pragma once
// Panel: a group of widgets drawn together; its depth orders drawing (higher on top) and the
// dispatcher's hits. A panel that holds a scroll view (on the same object) is known as such.
#include "engine/widgets/Element.h"

namespace engine {

class Panel : public Element {
public:
    using Element::Element;
    int Depth() const { return _depth; }
    void SetDepth(int depth) { _depth = depth; }
    float Alpha() const { return _alpha; }
    void SetAlpha(float a) { _alpha = a; }
    bool HoldsScrollView() const;

private:
    int _depth = 0;
    float _alpha = 1.0f;
};

}  // namespace engine
