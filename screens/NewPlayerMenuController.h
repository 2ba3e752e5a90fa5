#pragma once
// The registration screen's controller, as far as the web-service callbacks reach it. The form,
// its checks and its labels are completed by the screens work.
#include "ui/SuperMenu.h"

class NewPlayerMenuController : public SuperMenu {
public:
    // A registration request is in flight; shared by every instance, kept across scenes.
    static bool Validating;
};
