#pragma once
// The hangar: the player's own space objects from the local store in one icon grid, the kinds
// that have templates in a catalogue grid beside it, a row of filter buttons over both, and a
// details panel for the chosen object. Adding from the catalogue and removing are saved to the
// store at once. Both grids show a page of a fixed number of icons at a time.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "storage/LocalPlayController.h"
#include "ui/SuperMenu.h"
#include "world/SpaceObject.h"

namespace engine {
class Grid;
class Label;
class Sprite;
}  // namespace engine
class UIEventTrigger;

class HangarMenuController : public SuperMenu {
public:
    // Icons per page of each grid.
    static constexpr int ICONS_PER_PAGE =
        12;  // not PAGE_SIZE: the browser build's C library defines that

    // The arena's "HangarMenu" and its controller, filled by the menu manager by name. The hangar
    // is no menu the game names, so its slots live here rather than on MenuControl.
    static engine::Ref<SuperMenu> HangarMenu;
    static engine::Ref<HangarMenuController> _Instance;

    engine::Ref<engine::Grid> HangarGrid;
    engine::Ref<engine::Grid> CatalogueGrid;
    std::vector<engine::Ref<UIEventTrigger>> FilterButtons;
    engine::Ref<UIEventTrigger> CloseButton, RemoveButton;
    engine::Ref<UIEventTrigger> HangarPrevious, HangarNext, CataloguePrevious, CatalogueNext;
    engine::Ref<engine::Label> HangarCount, CataloguePage;
    engine::Ref<engine::Label> DetailsName, DetailsType, DetailsInfo, DetailsCost, DetailsMass,
        DetailsSize, DetailsCoordinates, DetailsQuickActions, DetailsQuickAction1,
        DetailsQuickAction2;
    engine::Ref<engine::Sprite> DetailsPicture;

    // The filter in force: an inventory type's name, or "All".
    const std::string& Filter() const { return _filter; }
    // The id of the object the details panel shows; empty for none.
    const std::string& SelectedId() const { return _selectedId; }

    // Lists the player's objects from the local store again (none when no player folder is set);
    // an object's file is read when its icon is shown or it is chosen. The first listing is made
    // when the hangar first opens.
    void Reload();
    // Button operations; each takes the clicked button's trigger.
    void ApplyHangarFilter(const engine::Ref<UIEventTrigger>& button);
    void SelectOwnIcon(const engine::Ref<UIEventTrigger>& button);
    void AddFromCatalogue(const engine::Ref<UIEventTrigger>& button);
    void RemoveSelected();
    void ChangeHangarPage(std::int32_t direction);
    void ChangeCataloguePage(std::int32_t direction);

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void Refresh();
    void FillGrid(engine::Grid* grid, std::size_t count,
                  const std::function<const SpaceObject*(std::size_t)>& at, int& page);
    void ShowDetails(const SpaceObject* object);
    void MarkFilter();
    bool Passes(Enumerations::InventoryType group) const;
    // The player's object, read from its file on first need; none when it can't be read.
    const SpaceObject* Own(const std::string& objectId);

    std::vector<SpaceObject> _catalogue;
    // The player's objects by id and kind, in the index's order, and those read so far.
    std::vector<Vantor::LocalPlayController::SavedEntry> _own;
    std::unordered_map<std::string, SpaceObject> _read;
    bool _listed = false;
    std::string _filter = "All";
    std::string _selectedId;
    engine::Ref<UIEventTrigger> _selectedIcon;
    int _hangarPage = 0, _cataloguePage = 0;
};
