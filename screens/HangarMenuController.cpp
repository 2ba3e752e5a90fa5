#include "screens/HangarMenuController.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/EnumNames.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/json/JsonReadError.h"
#include "engine/widgets/Grid.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "storage/IOController.h"
#include "storage/LocalPlayController.h"
#include "storage/StoreFiles.h"
#include "ui/Arguments.h"
#include "ui/MenuControl.h"
#include "ui/SuperIcon.h"
#include "ui/UIEventTrigger.h"
#include "world/TruncMethods.h"

using namespace engine;

Ref<SuperMenu> HangarMenuController::HangarMenu;
Ref<HangarMenuController> HangarMenuController::_Instance;

namespace {

[[maybe_unused]] const bool REGISTERED =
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

std::string Place(const SpaceObject& o) {
    if (o.Coordinates.size() < 2) return "-";
    return TruncMethods::NumToLatitude(o.Coordinates[0]) + ", " +
           TruncMethods::NumToLongitude(o.Coordinates[1]);
}

void SetText(const Ref<Label>& label, const std::string& text) {
    if (label) label->SetText(text);
}

}  // namespace

void HangarMenuController::OnStart() {
    auto* control = MenuControl::Instance();
    // Every kind that has a valid template; a kind without one is simply not offered.
    _catalogue.clear();
    for (std::size_t i = 0; i < engine::EnumInfo<Enumerations::SpaceObjectType>::Count; ++i) {
        try {
            _catalogue.emplace_back(Enumerations::SpaceObjectType(i));
        } catch (const SpaceObjectTemplateError&) {
        }
    }
    for (auto& b : FilterButtons)
        if (b) b->Add("", this, "ApplyHangarFilter", b);
    auto bindIcons = [this](Grid* grid, const char* op) {
        if (!grid) return;
        for (auto& child : grid->Owner().Children())
            if (auto* t = child->GetComponent<UIEventTrigger>())
                t->Add("", this, op, Ref<UIEventTrigger>(t));
    };
    bindIcons(HangarGrid.Get(), "SelectOwnIcon");
    bindIcons(CatalogueGrid.Get(), "AddFromCatalogue");
    if (RemoveButton) RemoveButton->Add("", this, "RemoveSelected");
    if (HangarPrevious) HangarPrevious->Add("", this, "ChangeHangarPage", std::int32_t(-1));
    if (HangarNext) HangarNext->Add("", this, "ChangeHangarPage", std::int32_t(1));
    if (CataloguePrevious)
        CataloguePrevious->Add("", this, "ChangeCataloguePage", std::int32_t(-1));
    if (CatalogueNext) CatalogueNext->Add("", this, "ChangeCataloguePage", std::int32_t(1));
    if (CloseButton && control) CloseButton->Add("", control, "CloseMenu", Ref<SuperMenu>(this));
    std::vector<Ref<UIEventTrigger>> all = FilterButtons;
    for (auto* b : {&RemoveButton, &HangarPrevious, &HangarNext, &CataloguePrevious, &CatalogueNext,
                    &CloseButton})
        all.push_back(*b);
    if (control)
        for (auto& b : all)
            if (b) b->Add("", control, "PlayAudio", b);
    Reload();
}

void HangarMenuController::Reload() {
    std::vector<SpaceObject> objects;
    // The current player's folder, whoever had the last one in this run.
    if (IOController::PlayerModel) {
        try {
            IOController::OpenCurrentPlayerFolder();
            objects = IOController::LoadSpaceObjectsLocal();
        } catch (const std::exception& e) {
            // The files stay as they are; the hangar shows nothing rather than half a list.
            Log::Warning(std::string("The hangar could not read the saved space objects: ") +
                         e.what());
        }
    }
    IOController::SpaceObjectList = std::move(objects);
    Refresh();
    ShowDetails(nullptr);
}

std::vector<const SpaceObject*> HangarMenuController::Filtered(
    const std::vector<SpaceObject>& all) const {
    std::vector<const SpaceObject*> out;
    for (auto& o : all)
        if (_filter == "All" ||
            Enumerations::ToString(o.InventoryType).find(_filter) != std::string::npos)
            out.push_back(&o);
    return out;
}

void HangarMenuController::FillGrid(Grid* grid, const std::vector<const SpaceObject*>& objects,
                                    int& page) {
    if (!grid) return;
    int pages = std::max<int>(1, int((objects.size() + PAGE_SIZE - 1) / PAGE_SIZE));
    page = std::clamp(page, 0, pages - 1);
    std::size_t at = std::size_t(page) * PAGE_SIZE;
    for (auto& child : grid->Owner().Children()) {
        auto* icon = child->GetComponent<SuperIcon>();
        if (!icon) continue;
        if (at < objects.size()) {
            icon->InternalSpaceObject = *objects[at];
            // Shown first: an inactive object's parts are not found.
            child->SetActive(true);
            if (auto* caption = child->GetComponentInChildren<Label>())
                caption->SetText(objects[at]->Name);
        } else {
            icon->InternalSpaceObject.reset();
            child->SetActive(false);
        }
        ++at;
    }
    grid->Reposition();
}

void HangarMenuController::Refresh() {
    static const std::vector<SpaceObject> none;
    const auto& own = IOController::SpaceObjectList ? *IOController::SpaceObjectList : none;
    FillGrid(HangarGrid.Get(), Filtered(own), _hangarPage);
    auto shown = Filtered(_catalogue);
    FillGrid(CatalogueGrid.Get(), shown, _cataloguePage);
    int pages = std::max<int>(1, int((shown.size() + PAGE_SIZE - 1) / PAGE_SIZE));
    SetText(CataloguePage, std::to_string(_cataloguePage + 1) + " / " + std::to_string(pages));
    SetText(HangarCount, Captioned("HangarMenu/Count", std::to_string(own.size())));
}

void HangarMenuController::ApplyHangarFilter(const Ref<UIEventTrigger>& button) {
    if (!button) return;
    const std::string& name = button->Owner().Name();
    _filter = name.find("All") != std::string::npos ? "All" : name;
    _hangarPage = _cataloguePage = 0;
    Refresh();
    // The menu manager hides what does not fit and marks the chosen filter; the empty icons of
    // a page are hidden again after it.
    if (auto* control = MenuControl::Instance()) {
        control->ApplyFilter(button.Get(), HangarGrid.Get());
        control->ApplyFilter(button.Get(), CatalogueGrid.Get());
    }
    for (Grid* grid : {HangarGrid.Get(), CatalogueGrid.Get()}) {
        if (!grid) continue;
        for (auto* icon : grid->Owner().GetComponentsInChildren<SuperIcon>(true))
            if (!icon->InternalSpaceObject) icon->Owner().SetActive(false);
        grid->Reposition();
    }
    // The details panel keeps its object only while the filter still shows it.
    const SpaceObject* selected =
        _selectedId.empty() ? nullptr : IOController::GetSpaceObject(_selectedId);
    if (selected && _filter != "All" &&
        Enumerations::ToString(selected->InventoryType).find(_filter) == std::string::npos)
        selected = nullptr;
    ShowDetails(selected);
}

void HangarMenuController::SelectOwnIcon(const Ref<UIEventTrigger>& button) {
    if (!button) return;
    auto* icon = button->GetComponent<SuperIcon>();
    if (!icon || !icon->InternalSpaceObject) return;
    auto* control = MenuControl::Instance();
    if (control) {
        if (_selectedIcon) control->DeselectIcon(_selectedIcon);
        control->SelectIcon(button);
    }
    _selectedIcon = button;
    ShowDetails(IOController::GetSpaceObject(icon->InternalSpaceObject->ObjectId));
}

void HangarMenuController::AddFromCatalogue(const Ref<UIEventTrigger>& button) {
    if (!button) return;
    auto* icon = button->GetComponent<SuperIcon>();
    if (!icon || !icon->InternalSpaceObject) return;
    try {
        SpaceObject added(icon->InternalSpaceObject->SpaceObjectType);
        Vantor::LocalPlayController::AddSaveLocal(added);
        if (!IOController::SpaceObjectList) IOController::SpaceObjectList.emplace();
        IOController::SpaceObjectList->push_back(added);
        _selectedId = added.ObjectId;
    } catch (const std::exception& e) {
        // Nothing joined the hangar: the list shows only what the store holds.
        Log::Error(std::string("The space object could not be saved: ") + e.what());
        return;
    }
    Refresh();
    ShowDetails(IOController::GetSpaceObject(_selectedId));
}

void HangarMenuController::RemoveSelected() {
    if (_selectedId.empty() || !IOController::SpaceObjectList) return;
    try {
        Vantor::LocalPlayController::RemoveLocal(_selectedId);
    } catch (const std::exception& e) {
        Log::Error(std::string("The space object could not be removed: ") + e.what());
        return;
    }
    auto& list = *IOController::SpaceObjectList;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const SpaceObject& o) { return o.ObjectId == _selectedId; }),
               list.end());
    if (_selectedIcon)
        if (auto* control = MenuControl::Instance()) control->DeselectIcon(_selectedIcon);
    _selectedIcon = {};
    Refresh();
    ShowDetails(nullptr);
}

void HangarMenuController::ChangeHangarPage(std::int32_t direction) {
    _hangarPage += direction;
    Refresh();
}

void HangarMenuController::ChangeCataloguePage(std::int32_t direction) {
    _cataloguePage += direction;
    Refresh();
}

void HangarMenuController::ShowDetails(const SpaceObject* object) {
    _selectedId = object ? object->ObjectId : "";
    if (RemoveButton) RemoveButton->Owner().SetActive(object != nullptr);
    if (!object) {
        SetText(DetailsName, Localization::Get("HangarMenu/NoneSelected"));
        for (auto* l : {&DetailsType, &DetailsInfo, &DetailsCost, &DetailsMass, &DetailsSize,
                        &DetailsCoordinates, &DetailsQuickActions, &DetailsQuickAction1,
                        &DetailsQuickAction2})
            SetText(*l, "");
        return;
    }
    SetText(DetailsName, object->Name);
    SetText(DetailsType, Captioned("HangarMenu/Type", object->GetTypeLocalized()));
    std::string info;
    try {
        info = object->GetInfo();
    } catch (const std::out_of_range&) {
        info = "";  // an object with no place on its body has no one-line description
    }
    SetText(DetailsInfo, info);
    SetText(DetailsCost, Captioned("HangarMenu/Cost", TruncMethods::TruncLargeNum(object->Cost)));
    SetText(DetailsMass, Captioned("HangarMenu/Mass", TruncMethods::TruncWeight(object->Mass)));
    SetText(DetailsSize, Captioned("HangarMenu/Size", Sizes(*object)));
    SetText(DetailsCoordinates, Captioned("HangarMenu/Coordinates", Place(*object)));
    SetText(DetailsQuickActions, Localization::Get("HangarMenu/QuickActions") + ":");
    SetText(DetailsQuickAction1, object->QuickAction1Localized());
    SetText(DetailsQuickAction2, object->QuickAction2Localized());
}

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
