#include "screens/NewPlayerMenuController.h"

bool NewPlayerMenuController::Validating = false;
