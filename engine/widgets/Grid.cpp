#include "engine/widgets/Grid.h"

#include "engine/core/SceneObject.h"

namespace engine {

void Grid::OnStart() {
    if (RepositionOnStart) Reposition();
}

void Grid::Reposition() {
    int i = 0;
    for (auto& child : Owner().Children()) {
        if (!child->ActiveSelf()) continue;
        int col = MaxPerLine > 0 ? i % MaxPerLine : i;
        int row = MaxPerLine > 0 ? i / MaxPerLine : 0;
        Vector2 cell{Bounds().x + col * CellWidth, Bounds().y + row * CellHeight};
        // The child's main element goes to its cell's top left; the rest of its tree follows.
        if (auto* e = Element::MainOf(*child)) {
            Vector2 at{e->Bounds().x, e->Bounds().y};
            Element::MoveTree(*child, cell - at);
        }
        child->SetLocalPosition({col * CellWidth, -row * CellHeight, 0});
        ++i;
    }
}

}  // namespace engine
