#pragma once
// SendKeyOnTouch: turns a touch, a mouse press or a held key over an on-screen control into a
// named key press and release on an InputController (found up to three levels up when not set).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "ui/InputController.h"

class SendKeyOnTouch : public engine::Component {
public:
    engine::Ref<::InputController> InputController;
    std::string Key;
    // Debug aid only: a renderer may outline the control; it changes nothing of the input.
    bool DebugLines = false;

    void OnStart() override;
    void OnFrame() override;

    bool _TouchFiring = false;
    bool _MouseFiring = false;
    bool _KeyFiring = false;

private:
    bool _reportedNoWidget = false;
};
