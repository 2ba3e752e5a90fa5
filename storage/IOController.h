#pragma once
// The session's shared state, held for the whole run and across scene changes: the current
// player and the online flags. A static facade; the local files and look-ups join it later.
//
// PlayerModel is the one current player. Login, guest and registration answers replace the
// pointer with a new record; nobody edits the record in place or keeps a copy, so code that
// needs the current player reads IOController::PlayerModel anew each time.
#include <memory>

namespace Vantor {
struct PlayerModel;
}

class IOController {
public:
    IOController() = delete;

    // The current player, or none.
    static std::shared_ptr<Vantor::PlayerModel> PlayerModel;
    // The web service's version check has succeeded in this run.
    static bool Online;
    // True until the login screen has been shown once.
    static bool JustLoggedIn;
};
