#include "screens/LoginMenuController.h"

engine::Routine LoginMenuController::LoadGame() {
    co_return;
}
