#pragma once
// Grid: lays out the active children of its object in cells, row by row from its top left.
#include "engine/widgets/Element.h"

namespace engine {

class Grid : public Element {
public:
    using Element::Element;
    float CellWidth = 100.0f;
    float CellHeight = 100.0f;
    // Cells per row; 0 puts every child in one row.
    int MaxPerLine = 0;
    bool RepositionOnStart = true;

    void OnStart() override;
    // Arranges the active children in the cells again (inactive ones take no cell).
    void Reposition();
};

}  // namespace engine
