#pragma once
// SuperIcon: an icon in a menu grid, standing for one world object (a copy of its record).
#include <optional>

#include "engine/core/Component.h"
#include "world/SpaceObject.h"

class SuperIcon : public engine::Component {
public:
    std::optional<SpaceObject> InternalSpaceObject;
};
