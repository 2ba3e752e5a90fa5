#pragma once
// The login screen's controller, as far as the web-service callbacks reach it through
// MenuControl::LoginMenuController. The screen itself (fields, bindings, the per-frame login
// flow, the lock-out and the forced-update alert) is completed by the screens work; until then
// the operations below are hooks, virtual so that a scene can stand in for the screen.
#include <cstdint>

#include "engine/core/Routine.h"
#include "ui/SuperMenu.h"

class LoginMenuController : public SuperMenu {
public:
    // The web service refused this client's version.
    virtual void IncorrectVersion() {}
    // A login was refused for a wrong name or password.
    virtual void FailedLoginAttempt() { ++_FailedLoginAttempts; }
    // Starts the rocket animation of a successful login or registration.
    virtual void PlayLoginButtonClickAnimation() {}
    // Saves the login and leaves the scene; the caller runs it as a routine.
    virtual engine::Routine LoadGame();

    // Failed logins counted since the screen was created.
    std::int32_t _FailedLoginAttempts = 0;
};
