/*
 * Runs a menu with two paged icon grids, the player's saved objects and a catalogue of kinds,
 * beside a details panel. OnStart builds the catalogue and binds the buttons; the saved list is
 * read once the menu is open. The button actions change shared state (the filter, the page
 * numbers, the saved list, the selection), then Refresh refills the grids and ShowDetails the
 * panel. _own is only an index of ids and groups: Own loads a full object when a page or the panel
 * needs it and keeps it in _read.
 */
#include "screens/HangarMenuController.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/EnumNames.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/json/JsonReadError.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Grid.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "engine/widgets/Sprite.h"
#include "screens/HangarKindPictures.h"
#include "storage/IOController.h"
#include "storage/LocalPlayController.h"
#include "storage/StoreFiles.h"
#include "ui/Arguments.h"
#include "ui/MenuControl.h"
#include "ui/SuperIcon.h"
#include "ui/UIEventTrigger.h"
#include "world/NumberText.h"
#include "world/TruncMethods.h"

using namespace engine;

// Both references are defined ahead of the registrations that are handed them, since
// initialization within one source file follows the order of definition.
Ref<SuperMenu> HangarMenuController::HangarMenu;
Ref<HangarMenuController> HangarMenuController::_Instance;

namespace {

// The second registration runs only if the first returned true. The variable is there so that both
// run during static initialization.
[[maybe_unused]] const bool HANGAR_REGISTERED =
    MenuControl::RegisterMenu("HangarMenu", MenuControl::MenuScenes::EveryScene,
                              HangarMenuController::HangarMenu) &&
    MenuControl::RegisterControllerSlot("HangarMenu", HangarMenuController::_Instance);

std::string Captioned(const std::string& key, const std::string& value) {
    return Localization::Get(key) + ": " + value;
}

std::string Sizes(const SpaceObject& o) {
    return TruncMethods::TruncMeasurement(o.Length, "m") + " x " +
           TruncMethods::TruncMeasurement(o.Width, "m") + " x " +
           TruncMethods::TruncMeasurement(o.Height, "m");
}

// Needs latitude at index 0 and longitude at index 1; with fewer than two values it gives a dash
// instead of reading past the end.
std::string Place(const SpaceObject& o) {
    if (o.Coordinates.size() < 2) return "-";
    return TruncMethods::NumToLatitude(o.Coordinates[0]) + ", " +
           TruncMethods::NumToLongitude(o.Coordinates[1]);
}

void SetText(const Ref<Label>& label, const std::string& text) {
    if (label) label->SetText(text);
}

// What the player reads for an object: its kind's display name, unless it was given a name of
// its own (a template's name is the kind's identifier).
std::string ShownName(const SpaceObject& o) {
    if (o.Name.empty() || o.Name == Enumerations::ToString(o.SpaceObjectType))
        return Localization::Get(hangar::DisplayKey(o.SpaceObjectType));
    return o.Name;
}

std::string GroupName(const SpaceObject& o) {
    return Localization::Get(hangar::DisplayKey(o.InventoryType));
}

// The object's one-line description with the names a player reads; none for an object that has
// no place on its body.
std::string Description(const SpaceObject& o) {
    try {
        if (o.InOrbit) {
            // A body without an entry in the localization tables is shown by its own identifier.
            std::string body = "SpaceObjects/Body/" + o.CenterOfGravity;
            // The format text comes from the localization tables, so it is checked only when it
            // runs. A translation with a wrong placeholder throws, and the handler below turns
            // that into an empty description.
            return fmt::format(
                fmt::runtime(Localization::Get(SpaceObject::InOrbitInfoFormatKey)), ShownName(o),
                GroupName(o),
                Localization::Has(body) ? Localization::Get(body) : o.CenterOfGravity);
        }
        if (o.Coordinates.size() < 2) return "";
        return fmt::format(fmt::runtime(Localization::Get(SpaceObject::CountryInfoFormatKey)),
                           ShownName(o), GroupName(o), NumberText::General(o.Coordinates[0]),
                           NumberText::General(o.Coordinates[1]));
    } catch (const fmt::format_error& e) {
        Log::Warning(std::string("A space object's description could not be written: ") + e.what());
        return "";
    }
}

void ShowTag(const Ref<Label>& label, const std::string& text) {
    if (!label) return;
    label->SetText(text);
    // The label's parent is the tag around it, so switching the parent off hides frame and text
    // together.
    if (auto* tag = label->Owner().Parent()) tag->SetActive(!text.empty());
}

}  // namespace

void HangarMenuController::OnStart() {
    auto* control = MenuControl::Instance();
    // Every kind that has a valid template; a kind without one is simply not offered.
    _catalogue.clear();
    for (std::size_t i = 0; i < engine::EnumInfo<Enumerations::SpaceObjectType>::Count; ++i) {
        try {
            // A constructor that throws leaves the list as it was, and the loop goes on with the
            // next kind.
            _catalogue.emplace_back(Enumerations::SpaceObjectType(i));
        } catch (const SpaceObjectTemplateError&) {
        }
    }
    for (auto& b : FilterButtons)
        if (b) b->Add("", this, "ApplyHangarFilter", b);
    // The grids reuse the same icons for every page, so one binding at the start is enough. Each
    // icon passes itself as the argument, which tells the operation which object was clicked.
    auto bindIcons = [this](Grid* grid, const char* op) {
        if (!grid) return;
        for (auto& child : grid->Owner().Children())
            if (auto* t = child->GetComponent<UIEventTrigger>())
                t->Add("", this, op, Ref<UIEventTrigger>(t));
    };
    bindIcons(HangarGrid.Get(), "SelectOwnIcon");
    bindIcons(CatalogueGrid.Get(), "AddFromCatalogue");
    if (RemoveButton) RemoveButton->Add("", this, "RemoveSelected");
    // The step is bound as std::int32_t to match the parameter type of the page operations.
    if (HangarPrevious) HangarPrevious->Add("", this, "ChangeHangarPage", std::int32_t(-1));
    if (HangarNext) HangarNext->Add("", this, "ChangeHangarPage", std::int32_t(1));
    if (CataloguePrevious)
        CataloguePrevious->Add("", this, "ChangeCataloguePage", std::int32_t(-1));
    if (CatalogueNext) CatalogueNext->Add("", this, "ChangeCataloguePage", std::int32_t(1));
    if (CloseButton && control) CloseButton->Add("", control, "CloseMenu", Ref<SuperMenu>(this));
    // A copy, so the other buttons can join the list for the click sound without becoming filters.
    std::vector<Ref<UIEventTrigger>> all = FilterButtons;
    for (auto* b : {&RemoveButton, &HangarPrevious, &HangarNext, &CataloguePrevious, &CatalogueNext,
                    &CloseButton})
        all.push_back(*b);
    if (control)
        for (auto& b : all)
            if (b) b->Add("", control, "PlayAudio", b);
    Refresh();
    ShowDetails(nullptr);
    MarkFilter();
}

void HangarMenuController::OnFrame() {
    // The store is listed when the hangar is first shown, not while the arena loads.
    if (!_listed && IsMenuOpen) Reload();
}

void HangarMenuController::Reload() {
    // Set before the reading, so a failed read is not repeated on every frame; another attempt
    // needs a new call of Reload.
    _listed = true;
    _own.clear();
    // What was read so far may come from another player's folder, so it goes together with the
    // list.
    _read.clear();
    // The current player's folder, whoever had the last one in this run.
    if (IOController::PlayerModel) {
        try {
            IOController::OpenCurrentPlayerFolder();
            _own = Vantor::LocalPlayController::ListLocal();
        } catch (const std::exception& e) {
            // The files stay as they are; the hangar shows nothing rather than half a list.
            _own.clear();
            Log::Warning(std::string("The hangar could not read the saved space objects: ") +
                         e.what());
        }
    }
    Refresh();
    ShowDetails(nullptr);
}

// The group's name has to contain the filter text: "Rocket" would let RocketShip through,
// "RocketShips" would not. Filter buttons must therefore be named after a group or a part of its
// name.
bool HangarMenuController::Passes(Enumerations::InventoryType group) const {
    return _filter == "All" || Enumerations::ToString(group).find(_filter) != std::string::npos;
}

// Looks in _read first and then in the store; null means the object is missing or could not be
// read. The pointer leads into _read and ends when its entry is removed or the map is cleared, so
// callers use it at once and keep only the id.
const SpaceObject* HangarMenuController::Own(const std::string& objectId) {
    if (auto it = _read.find(objectId); it != _read.end()) return &it->second;
    std::optional<SpaceObject> read;
    try {
        read = Vantor::LocalPlayController::LoadLocal(objectId);
    } catch (const std::exception& e) {
        Log::Warning(std::string("The hangar could not read a saved space object: ") + e.what());
    }
    if (!read) return nullptr;
    // Pages read on; what was read for pages long gone is read again when wanted.
    if (_read.size() >= 8 * std::size_t(ICONS_PER_PAGE)) _read.clear();
    // Inserted after the possible clearing above, so the returned pointer leads to an entry that
    // is still in the map.
    return &_read.emplace(objectId, std::move(*read)).first->second;
}

// Shows one page of `count` objects in the icons the grid already has. `at` is called only for
// positions on this page, so saved objects are loaded only when they are shown. `page` is written
// back in range, so callers may step it past either end.
void HangarMenuController::FillGrid(Grid* grid, std::size_t count,
                                    const std::function<const SpaceObject*(std::size_t)>& at,
                                    int& page) {
    if (!grid) return;
    // Rounds up: with 12 icons to a page, 25 objects give (25 + 11) / 12 = 3 pages. An empty list
    // still counts as one page, because clamp needs an upper bound that is not below the lower
    // one.
    int pages = std::max<int>(1, int((count + ICONS_PER_PAGE - 1) / ICONS_PER_PAGE));
    page = std::clamp(page, 0, pages - 1);
    std::size_t i = std::size_t(page) * ICONS_PER_PAGE;
    for (auto& child : grid->Owner().Children()) {
        auto* icon = child->GetComponent<SuperIcon>();
        if (!icon) continue;
        const SpaceObject* object = i < count ? at(i) : nullptr;
        // Counted even when the object could not be read, so one unreadable object hides its own
        // icon and does not shift the others.
        ++i;
        if (!object) {
            // An icon without an object is what the click operations and ApplyHangarFilter
            // recognise as empty.
            icon->InternalSpaceObject.reset();
            child->SetActive(false);
            continue;
        }
        // The icon gets its own copy, so it does not depend on the entry in _read, which may be
        // cleared later.
        icon->InternalSpaceObject = *object;
        // Shown first: an inactive object's parts are not found.
        child->SetActive(true);
        if (auto* caption = child->GetComponentInChildren<Label>()) {
            // The kind's name follows the language; an object named by the player keeps it.
            if (object->Name.empty() ||
                object->Name == Enumerations::ToString(object->SpaceObjectType))
                caption->SetKey(hangar::DisplayKey(object->SpaceObjectType));
            else
                caption->SetText(object->Name);
        }
        if (auto* picture = child->FindChild("Picture"))
            if (auto* sprite = picture->GetComponent<Sprite>())
                sprite->SetSpriteName(hangar::PictureOf(object->SpaceObjectType));
    }
    // Laid out last, when it is settled which icons are shown.
    grid->Reposition();
}

void HangarMenuController::Refresh() {
    // Maps a position in the filtered list to an index in _own. With saved groups Robot, Facility,
    // Robot and the filter "Robot" it holds 0 and 2. The group is in the index, so filtering loads
    // no object.
    std::vector<std::size_t> own;
    for (std::size_t i = 0; i < _own.size(); ++i)
        if (Passes(_own[i].group)) own.push_back(i);
    FillGrid(
        HangarGrid.Get(), own.size(), [&](std::size_t i) { return Own(_own[own[i]].id); },
        _hangarPage);
    std::vector<const SpaceObject*> shown;
    for (auto& o : _catalogue)
        if (Passes(o.InventoryType)) shown.push_back(&o);
    FillGrid(
        CatalogueGrid.Get(), shown.size(), [&](std::size_t i) { return shown[i]; }, _cataloguePage);
    int pages = std::max<int>(1, int((shown.size() + ICONS_PER_PAGE - 1) / ICONS_PER_PAGE));
    // Read after FillGrid, which has put the page number in range; pages count from 0 inside and
    // from 1 on the label.
    SetText(CataloguePage, std::to_string(_cataloguePage + 1) + " / " + std::to_string(pages));
    // Counts all saved objects, whatever the filter.
    SetText(HangarCount, Captioned("HangarMenu/Count", std::to_string(_own.size())));
}

void HangarMenuController::ApplyHangarFilter(const Ref<UIEventTrigger>& button) {
    if (!button) return;
    const std::string& name = button->Owner().Name();
    // A button with "All" anywhere in its name clears the filter; the name of another button
    // becomes the filter text that Passes looks for.
    _filter = name.find("All") != std::string::npos ? "All" : name;
    // The old page numbers belong to lists of another length, so both grids start again at the
    // first page.
    _hangarPage = _cataloguePage = 0;
    Refresh();
    // The menu manager hides what does not fit and marks the chosen filter; the empty icons of
    // a page are hidden again after it.
    if (auto* control = MenuControl::Instance()) {
        control->ApplyFilter(button.Get(), HangarGrid.Get());
        control->ApplyFilter(button.Get(), CatalogueGrid.Get());
    }
    // Has to follow ApplyFilter, which takes the frame off the chosen button; MarkFilter puts it
    // back.
    MarkFilter();
    for (Grid* grid : {HangarGrid.Get(), CatalogueGrid.Get()}) {
        if (!grid) continue;
        for (auto* icon : grid->Owner().GetComponentsInChildren<SuperIcon>(true))
            if (!icon->InternalSpaceObject) icon->Owner().SetActive(false);
        grid->Reposition();
    }
    // The details panel keeps its object only while the filter still shows it.
    const SpaceObject* selected = _selectedId.empty() ? nullptr : Own(_selectedId);
    if (selected && !Passes(selected->InventoryType)) selected = nullptr;
    ShowDetails(selected);
}

// The menu manager shows the chosen filter without its frame; here it keeps a frame of its own,
// so the player sees which filter is in force.
void HangarMenuController::MarkFilter() {
    for (auto& b : FilterButtons) {
        if (!b) continue;
        bool chosen = b->Owner().Name() == _filter ||
                      (_filter == "All" && b->Owner().Name().find("All") != std::string::npos);
        auto* sprite = b->GetComponent<Sprite>();
        auto* look = b->GetComponent<engine::Button>();
        if (!sprite || !look) continue;
        std::string normal = chosen ? "ButtonChosen" : "Button";
        // A hovered or pressed filter keeps that look until the pointer leaves it.
        bool busy = sprite->SpriteName() == look->HoverSprite ||
                    sprite->SpriteName() == look->PressedSprite;
        // Set for a busy button too, so it returns to the right look when the pointer leaves.
        look->NormalSprite = normal;
        sprite->SetEnabled(true);
        if (!busy) sprite->SetSpriteName(normal);
    }
}

void HangarMenuController::SelectOwnIcon(const Ref<UIEventTrigger>& button) {
    if (!button) return;
    auto* icon = button->GetComponent<SuperIcon>();
    if (!icon || !icon->InternalSpaceObject) return;
    auto* control = MenuControl::Instance();
    if (control) {
        // Deselecting comes first, so a second click on the same icon still ends with SelectIcon.
        if (_selectedIcon) control->DeselectIcon(_selectedIcon);
        control->SelectIcon(button);
    }
    _selectedIcon = button;
    // If the object can no longer be read, Own gives null and the panel is emptied.
    ShowDetails(Own(icon->InternalSpaceObject->ObjectId));
}

void HangarMenuController::AddFromCatalogue(const Ref<UIEventTrigger>& button) {
    if (!button) return;
    auto* icon = button->GetComponent<SuperIcon>();
    if (!icon || !icon->InternalSpaceObject) return;
    try {
        SpaceObject added(icon->InternalSpaceObject->SpaceObjectType);
        // The store is written first: if that throws, the lines below are skipped and neither _own
        // nor _read names an object that was not saved.
        Vantor::LocalPlayController::AddSaveLocal(added);
        // The id is copied here and into _selectedId before the object is moved into _read.
        _own.push_back({added.ObjectId, added.SpaceObjectType, added.InventoryType});
        _selectedId = added.ObjectId;
        _read.insert_or_assign(added.ObjectId, std::move(added));
    } catch (const std::exception& e) {
        // Nothing joined the hangar: the list shows only what the store holds.
        Log::Error(std::string("The space object could not be saved: ") + e.what());
        return;
    }
    Refresh();
    // Looked up again by id, because Refresh may have cleared _read while loading a page and an
    // earlier pointer would no longer be valid.
    ShowDetails(Own(_selectedId));
}

void HangarMenuController::RemoveSelected() {
    if (_selectedId.empty()) return;
    try {
        // The store goes first here as well, so after a failure the object stays listed and
        // selected.
        Vantor::LocalPlayController::RemoveLocal(_selectedId);
    } catch (const std::exception& e) {
        Log::Error(std::string("The space object could not be removed: ") + e.what());
        return;
    }
    std::erase_if(_own, [&](const auto& o) { return o.id == _selectedId; });
    _read.erase(_selectedId);
    if (_selectedIcon)
        if (auto* control = MenuControl::Instance()) control->DeselectIcon(_selectedIcon);
    _selectedIcon = {};
    // If the last page has just lost its only object, FillGrid steps back to the page before it.
    Refresh();
    ShowDetails(nullptr);
}

void HangarMenuController::ChangeHangarPage(std::int32_t direction) {
    // May leave the range for a moment: from page 0 a step of -1 gives -1, which FillGrid sets
    // back to 0.
    _hangarPage += direction;
    Refresh();
}

void HangarMenuController::ChangeCataloguePage(std::int32_t direction) {
    _cataloguePage += direction;
    Refresh();
}

void HangarMenuController::ShowDetails(const SpaceObject* object) {
    // Showing an object also selects it. Null clears the id, and RemoveSelected then has nothing
    // to remove.
    _selectedId = object ? object->ObjectId : "";
    if (RemoveButton) RemoveButton->Owner().SetActive(object != nullptr);
    if (DetailsPicture) {
        DetailsPicture->SetSpriteName(object ? hangar::PictureOf(object->SpaceObjectType) : "");
        DetailsPicture->SetEnabled(object != nullptr);
    }
    if (!object) {
        SetText(DetailsName, Localization::Get("HangarMenu/NoneSelected"));
        for (auto* l : {&DetailsType, &DetailsInfo, &DetailsCost, &DetailsMass, &DetailsSize,
                        &DetailsCoordinates, &DetailsQuickActions})
            SetText(*l, "");
        ShowTag(DetailsQuickAction1, "");
        ShowTag(DetailsQuickAction2, "");
        return;
    }
    SetText(DetailsName, ShownName(*object));
    SetText(DetailsType, Captioned("HangarMenu/Type", GroupName(*object)));
    SetText(DetailsInfo, Description(*object));
    SetText(DetailsCost, Captioned("HangarMenu/Cost", TruncMethods::TruncLargeNum(object->Cost)));
    SetText(DetailsMass, Captioned("HangarMenu/Mass", TruncMethods::TruncWeight(object->Mass)));
    SetText(DetailsSize, Captioned("HangarMenu/Size", Sizes(*object)));
    SetText(DetailsCoordinates, Captioned("HangarMenu/Coordinates", Place(*object)));
    SetText(DetailsQuickActions, Localization::Get("HangarMenu/QuickActions") + ":");
    ShowTag(DetailsQuickAction1, object->QuickAction1Localized());
    ShowTag(DetailsQuickAction2, object->QuickAction2Localized());
}

// Extends a copy of SuperMenu's table, built once. Operations that take the clicked button go
// through AddComponentOperation, the others through Add. The names must match those bound in
// OnStart.
const Operations& HangarMenuController::OperationTable() {
    static const Operations ops = [] {
        Operations o(SuperMenu::OperationTable());
        uiargs::AddComponentOperation(o, "ApplyHangarFilter",
                                      &HangarMenuController::ApplyHangarFilter);
        uiargs::AddComponentOperation(o, "SelectOwnIcon", &HangarMenuController::SelectOwnIcon);
        uiargs::AddComponentOperation(o, "AddFromCatalogue",
                                      &HangarMenuController::AddFromCatalogue);
        o.Add("RemoveSelected", &HangarMenuController::RemoveSelected)
            .Add("ChangeHangarPage", &HangarMenuController::ChangeHangarPage)
            .Add("ChangeCataloguePage", &HangarMenuController::ChangeCataloguePage)
            .Add("Reload", &HangarMenuController::Reload);
        return o;
    }();
    return ops;
}
