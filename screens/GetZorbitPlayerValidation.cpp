/*
 * Asks the web service to check the player in a loop started by each enabling. The check comes
 * before the wait, and a round without a service instance is skipped: the loop tries again after
 * the next wait.
 */
#include "screens/GetZorbitPlayerValidation.h"

#include "webservice/WebserviceController.h"

using namespace engine;

void GetZorbitPlayerValidation::OnEnable() {
    if (_playerValidationTimer <= 0.0f) _playerValidationTimer = 15.0f;
    // Tied to this enabling: disabling ends it, so pausing and resuming never stacks repetitions.
    StartRoutine(Repeat(), RoutineLife::UntilDisabled);
}

Routine GetZorbitPlayerValidation::Repeat() {
    while (true) {
        CheckValidPlayer();
        // Read anew each round, so a changed interval counts from the next wait.
        co_await Seconds(_playerValidationTimer);
    }
}

void GetZorbitPlayerValidation::CheckValidPlayer() {
    if (auto* web = WebserviceController::Instance()) web->CheckZorbitPlayer();
}

const Operations& GetZorbitPlayerValidation::OperationTable() {
    static const Operations ops =
        Operations(Component::OperationTable())
            .Add("CheckValidPlayer", &GetZorbitPlayerValidation::CheckValidPlayer);
    return ops;
}
