#pragma once
// What the hangar shows for a kind of space object: its display name from the localization
// tables and a picture drawn in code. Pictures are made on first use (a page shows twelve of
// the many kinds), by the painter that the game's look hands in at start.
#include <functional>
#include <string>

#include "engine/image/Image.h"
#include "world/Enumerations.h"

namespace hangar {

// The silhouette a kind is drawn with.
enum class KindFamily {
    Rocket,
    Aircraft,
    Capsule,
    Lander,
    Rover,
    Facility,
    Satellite,
    Person,
    Thing
};

KindFamily FamilyOf(Enumerations::SpaceObjectType kind);
// The kind's group, from the group lists (no template read).
Enumerations::InventoryType GroupOf(Enumerations::SpaceObjectType kind);
// The localization key of the kind's display name.
std::string DisplayKey(Enumerations::SpaceObjectType kind);
std::string DisplayKey(Enumerations::InventoryType group);

// Draws one kind's picture; `variant` tells kinds of one family apart (sizes, stripes).
using Painter = std::function<engine::Image(KindFamily, Enumerations::InventoryType, int variant)>;
void SetPainter(Painter painter);
// The interface image name of the kind's picture, registered on first call; empty without a
// painter.
std::string PictureOf(Enumerations::SpaceObjectType kind);

}  // namespace hangar
