#pragma once
// InputController: receives named key presses from on-screen controls (SendKeyOnTouch). The
// scenes that use such controls bring the receivers.
#include <string>

#include "engine/core/Component.h"

class InputController : public engine::Component {
public:
    virtual void InputPress(const std::string& key) = 0;
    // Whether the key is down as far as this receiver knows.
    virtual bool GetInput(const std::string& key) = 0;
    virtual void InputRelease(const std::string& key) = 0;
};
