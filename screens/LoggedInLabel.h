#pragma once
// Shows who is logged in ("Logged in as Ann") on the label of its object, in the current
// language, and follows a change of player or of language.
#include <string>

#include "engine/core/Component.h"

class LoggedInLabel : public engine::Component {
public:
    // Its text, with {0} for the player's name.
    static constexpr const char* FORMAT_KEY = "Arena/LoggedInAs";

protected:
    void OnFrame() override;

private:
    std::string _shownName, _shownLanguage;
    bool _shown = false;
};
