/*
 * Builds the hangar dialog as a tree of widgets under the given parent and stores the ones the
 * controller works with in its Ref fields. It fills in no object data: counts, details and
 * captions start empty and the icon slots start hidden, so the controller has to fill them. The
 * two grids come from one helper and so share slot names and structure. Positions are absolute,
 * with the content kept between x 230 and x 1053.
 */
#include "screens/HangarMenuLayout.h"

#include "engine/widgets/Collider.h"
#include "engine/widgets/Grid.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Sprite.h"
#include "screens/HangarMenuController.h"
#include "screens/LayoutParts.h"
#include "ui/SuperIcon.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

namespace {

// An icon: the kind's picture (64 x 38, the size it is drawn at) in a frame, its name under it.
constexpr float ICON_WIDTH = 96, ICON_HEIGHT = 46, CELL_WIDTH = 100, CELL_HEIGHT = 66;
constexpr int COLUMNS = 4;

// Makes one page of icon slots, Slot0 to Slot11, once and for good; turning a page refills these
// slots. They are created at the grid's own corner, and the cell size and MaxPerLine tell the grid
// how to spread them.
Grid* IconGrid(const std::string& name, SceneObject* menu, float x, float y) {
    auto* o = SceneObject::Create(name, menu);
    // Rounds up so that a part-filled last row still gets its height: 12 icons in 4 columns give
    // 15 / 4 = 3 rows, and 13 would give 4.
    constexpr int rows = (HangarMenuController::ICONS_PER_PAGE + COLUMNS - 1) / COLUMNS;
    auto* grid = o->AddComponent<Grid>(Rect{x, y, COLUMNS * CELL_WIDTH, rows * CELL_HEIGHT});
    grid->CellWidth = CELL_WIDTH;
    grid->CellHeight = CELL_HEIGHT;
    grid->MaxPerLine = COLUMNS;
    for (int i = 0; i < HangarMenuController::ICONS_PER_PAGE; ++i) {
        auto* t =
            layout::Button("Slot" + std::to_string(i), o, {x, y, ICON_WIDTH, ICON_HEIGHT}, "");
        t->Owner().AddComponent<SuperIcon>();
        // The frame's own caption stays empty; the name sits under the frame, as wide as the cell.
        if (auto* unused = t->Owner().GetComponentInChildren<Label>())
            DestroyNow(unused->OwnerPtr());
        // The picture is centred in the frame: (96 - 64) / 2 = 16 units at each side, and 4 above
        // and below its 38 in a height of 46.
        auto* picture = SceneObject::Create("Picture", &t->Owner());
        picture->AddComponent<Sprite>(Rect{x + (ICON_WIDTH - 64) / 2, y + 4, 64, 38});
        // The cell is 4 wider than the frame, so the name starts 2 to its left. It runs from y +
        // 47 to y + 64 and so stays inside the 66 high cell.
        auto* caption = layout::Text(
            "Caption", SceneObject::Create("Name", &t->Owner()),
            {x + (ICON_WIDTH - CELL_WIDTH) / 2, y + ICON_HEIGHT + 1, CELL_WIDTH, 17}, "", 12);
        caption->Align = TextAlign::Center;
        caption->Wrap = false;
        // A slot stays hidden until it has an object to show, so a short page leaves no empty
        // frames.
        t->Owner().SetActive(false);
    }
    return grid;
}

Label* Line(const std::string& name, SceneObject* menu, Rect r, int size = 18) {
    auto* l = layout::Text(name, menu, r, "", size);
    l->Wrap = false;
    return l;
}

// A quick action: a framed tag, not a button (the hangar runs no action yet).
Label* ActionTag(const std::string& name, SceneObject* menu, Rect r) {
    // The frame gets the name with "Tag" added, so the plain name stays with the label, which is
    // what the controller receives.
    auto* o = SceneObject::Create(name + "Tag", menu);
    o->AddComponent<Sprite>(r, "ActionTag");
    auto* l = layout::Text(name, o, r, "", 16);
    l->Align = TextAlign::Center;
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
    // Five buttons of 150 with gaps of 12 run from 241 to 1039, centred on x 640. Each button's
    // object name is the filter's own name, while its caption is a text key such as
    // "HangarMenu/Robot".
    float x = 241;
    for (const char* n : names) {
        h->FilterButtons.push_back(
            layout::Button(n, filters, {x, 160, 150, 40}, std::string("HangarMenu/") + n));
        x += 162;
    }

    h->HangarCount = Line("HangarCount", menu, {230, 214, 260, 26}, 20);
    layout::Text("CatalogueCaption", menu, {653, 214, 170, 26}, "HangarMenu/Catalogue", 20)->Wrap =
        false;
    h->CataloguePage = Line("CataloguePage", menu, {823, 214, 90, 26}, 20);
    h->CataloguePage->Align = TextAlign::Right;
    h->HangarGrid = IconGrid("HangarGrid", menu, 230, 248);
    h->CatalogueGrid = IconGrid("CatalogueGrid", menu, 653, 248);
    h->HangarPrevious =
        layout::Button("HangarPrevious", menu, {502, 211, 56, 32}, "HangarMenu/Previous");
    h->HangarNext = layout::Button("HangarNext", menu, {570, 211, 56, 32}, "HangarMenu/Next");
    h->CataloguePrevious =
        layout::Button("CataloguePrevious", menu, {929, 211, 56, 32}, "HangarMenu/Previous");
    h->CatalogueNext = layout::Button("CatalogueNext", menu, {997, 211, 56, 32}, "HangarMenu/Next");

    // The chosen object: its picture beside its facts.
    auto* picture = SceneObject::Create("DetailsPicture", menu);
    // Twice the size of an icon's picture in both directions, so the same image keeps its
    // proportions.
    h->DetailsPicture = picture->AddComponent<Sprite>(Rect{230, 452, 128, 76});
    h->DetailsName = Line("DetailsName", menu, {370, 450, 680, 32}, 24);
    // The figures get the wider column: a size reads "46.69m x 32.92m x 10.36m".
    h->DetailsType = Line("DetailsType", menu, {370, 484, 350, 24});
    h->DetailsCost = Line("DetailsCost", menu, {370, 508, 350, 24});
    h->DetailsMass = Line("DetailsMass", menu, {370, 532, 350, 24});
    h->DetailsSize = Line("DetailsSize", menu, {370, 556, 350, 24});
    h->DetailsCoordinates = Line("DetailsCoordinates", menu, {733, 484, 320, 24});
    h->DetailsQuickActions = Line("DetailsQuickActions", menu, {733, 514, 320, 24});
    h->DetailsQuickAction1 = ActionTag("DetailsQuickAction1", menu, {733, 542, 130, 30});
    h->DetailsQuickAction2 = ActionTag("DetailsQuickAction2", menu, {873, 542, 130, 30});
    // The one details text that does not switch wrapping off, since it may hold a longer
    // description.
    h->DetailsInfo = layout::Text("DetailsInfo", menu, {230, 588, 823, 28}, "", 16);

    h->RemoveButton = layout::Button("Remove", menu, {230, 630, 180, 40}, "HangarMenu/Remove");
    h->CloseButton = layout::Button("Close", menu, {873, 630, 180, 40}, "HangarMenu/Close");
    layout::PlaceClosed(menu);
    return menu;
}
