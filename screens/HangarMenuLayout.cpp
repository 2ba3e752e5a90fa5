#include "screens/HangarMenuLayout.h"

#include "engine/widgets/Collider.h"
#include "engine/widgets/Grid.h"
#include "engine/widgets/Label.h"
#include "screens/HangarMenuController.h"
#include "screens/LayoutParts.h"
#include "ui/SuperIcon.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

namespace {

constexpr float ICON_WIDTH = 128, ICON_HEIGHT = 40;

Grid* IconGrid(const std::string& name, SceneObject* menu, float x, float y) {
    auto* o = SceneObject::Create(name, menu);
    auto* grid = o->AddComponent<Grid>(Rect{x, y, 3 * 135.0f, 4 * 46.0f});
    grid->CellWidth = 135;
    grid->CellHeight = 46;
    grid->MaxPerLine = 3;
    for (int i = 0; i < HangarMenuController::PAGE_SIZE; ++i) {
        auto* t =
            layout::Button("Slot" + std::to_string(i), o, {x, y, ICON_WIDTH, ICON_HEIGHT}, "");
        t->Owner().AddComponent<SuperIcon>();
        if (auto* caption = t->Owner().GetComponentInChildren<Label>()) {
            caption->SetFontSize(15);
            caption->Wrap = false;
        }
        t->Owner().SetActive(false);
    }
    return grid;
}

Label* Line(const std::string& name, SceneObject* menu, Rect r, int size = 18) {
    auto* l = layout::Text(name, menu, r, "", size);
    l->Wrap = false;
    return l;
}

}  // namespace

SceneObject* HangarMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("HangarMenu", parent, false);
    auto* h = menu->AddComponent<HangarMenuController>();
    layout::Modal(menu, layout::DIALOG_DEPTH);
    layout::Text("Title", menu, {340, 110, 600, 40}, "HangarMenu/Title", 30)->Align =
        TextAlign::Center;

    auto* filters = SceneObject::Create("Filters", menu);
    const char* names[] = {"All", "Facility", "RocketShip", "Robot", "Thing"};
    float x = 241;
    for (const char* n : names) {
        h->FilterButtons.push_back(
            layout::Button(n, filters, {x, 160, 150, 40}, std::string("HangarMenu/") + n));
        x += 162;
    }

    h->HangarCount = Line("HangarCount", menu, {230, 214, 260, 26}, 20);
    layout::Text("CatalogueCaption", menu, {655, 214, 200, 26}, "HangarMenu/Catalogue", 20)->Wrap =
        false;
    h->CataloguePage = Line("CataloguePage", menu, {850, 214, 65, 26}, 20);
    h->CataloguePage->Align = TextAlign::Right;
    h->HangarGrid = IconGrid("HangarGrid", menu, 230, 256);
    h->CatalogueGrid = IconGrid("CatalogueGrid", menu, 655, 256);
    h->HangarPrevious =
        layout::Button("HangarPrevious", menu, {502, 211, 56, 32}, "HangarMenu/Previous");
    h->HangarNext = layout::Button("HangarNext", menu, {570, 211, 56, 32}, "HangarMenu/Next");
    h->CataloguePrevious =
        layout::Button("CataloguePrevious", menu, {927, 211, 56, 32}, "HangarMenu/Previous");
    h->CatalogueNext = layout::Button("CatalogueNext", menu, {995, 211, 56, 32}, "HangarMenu/Next");

    h->DetailsName = Line("DetailsName", menu, {230, 446, 820, 32}, 24);
    h->DetailsType = Line("DetailsType", menu, {230, 484, 400, 24});
    h->DetailsCost = Line("DetailsCost", menu, {230, 510, 400, 24});
    h->DetailsMass = Line("DetailsMass", menu, {230, 536, 400, 24});
    h->DetailsSize = Line("DetailsSize", menu, {230, 562, 400, 24});
    h->DetailsCoordinates = Line("DetailsCoordinates", menu, {655, 484, 400, 24});
    h->DetailsQuickAction1 = Line("DetailsQuickAction1", menu, {815, 510, 110, 24});
    h->DetailsQuickAction2 = Line("DetailsQuickAction2", menu, {930, 510, 120, 24});
    h->DetailsQuickActions = Line("DetailsQuickActions", menu, {655, 510, 150, 24});
    h->DetailsInfo = layout::Text("DetailsInfo", menu, {230, 590, 820, 28}, "", 16);

    h->RemoveButton = layout::Button("Remove", menu, {230, 630, 180, 40}, "HangarMenu/Remove");
    h->CloseButton = layout::Button("Close", menu, {873, 630, 180, 40}, "HangarMenu/Close");
    layout::PlaceClosed(menu);
    return menu;
}
