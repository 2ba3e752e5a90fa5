#pragma once
// Widget: a drawn element (sprite, label) with a colour and a drawing depth within its panel.
#include <cstdint>

#include "engine/widgets/Element.h"

namespace engine {

class Widget : public Element {
public:
    using Element::Element;

    int Depth() const { return _depth; }
    void SetDepth(int depth) { _depth = depth; }
    Color GetColor() const { return _color; }
    void SetColor(Color color) {
        _color = color;
        MarkChanged();
    }
    float Alpha() const { return _color.a; }
    void SetAlpha(float a) {
        _color.a = a;
        MarkChanged();
    }

    // Counts changes a renderer must redraw; MarkChanged forces one.
    std::uint64_t Revision() const { return _revision; }
    void MarkChanged() { ++_revision; }

private:
    int _depth = 0;
    Color _color = Color::White();
    std::uint64_t _revision = 0;
};

}  // namespace engine
