/*
 * Compares by identity with the manager's top menu; without a manager, no menu is on top.
 */
#include "ui/SuperMenu.h"

#include "ui/MenuControl.h"

bool SuperMenu::IsTop() const {
    MenuControl* m = MenuControl::Instance();
    if (!m) return false;
    SuperMenu* top = m->GetTopMenu().Get();
    return top != nullptr && top == this;
}
