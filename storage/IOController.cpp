#include "storage/IOController.h"

std::shared_ptr<Vantor::PlayerModel> IOController::PlayerModel;
bool IOController::Online = false;
bool IOController::JustLoggedIn = true;
