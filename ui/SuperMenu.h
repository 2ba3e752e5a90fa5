#pragma once
// SuperMenu: the base of every screen. Where the menu sits and whether it counts as open; the
// menu manager keeps IsMenuOpen once the scene runs.
#include <cstdint>

#include "engine/core/Component.h"

class SuperMenu : public engine::Component {
public:
    enum class MenuEnumerationType : std::int32_t {
        Top = 0,
        Bottom = 1,
        Left = 2,
        Right = 3,
        Center = 4
    };

    MenuEnumerationType MenuType = MenuEnumerationType::Top;
    bool IsMenuOpen = false;

    // True while this menu is the top menu of the scene's manager.
    bool IsTop() const;
};
