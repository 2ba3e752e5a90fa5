#pragma once
// The hangar menu's widget tree ("HangarMenu", closed at first), wired to its controller:
//
//   HangarMenu           panel, HangarMenuController, a collider over the screen
//     Title              label "HangarMenu/Title"
//     Filters            the filter row: All, Facility, RocketShip, Robot, Thing (buttons)
//     HangarCount        label: how many objects the player has
//     HangarGrid         grid of the player's objects: Slot0 .. Slot11 (icons with a SuperIcon)
//     CatalogueGrid      grid of the kinds with templates: Slot0 .. Slot11
//     HangarPrevious, HangarNext, CataloguePrevious, CatalogueNext, CataloguePage  paging
//     DetailsName, DetailsType, DetailsInfo, DetailsCost, DetailsMass, DetailsSize,
//     DetailsCoordinates, DetailsQuickAction1, DetailsQuickAction2  the details panel
//     Remove, Close      buttons
#include "engine/core/SceneObject.h"

engine::SceneObject* HangarMenuLayout(engine::SceneObject* parent);
