#pragma once
// KeyboardFocus: shows which button of the yes/no dialog Return would press, with the orange
// focus ring, while the dialog is the top menu.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class YesNoMenuController;

namespace content {

class KeyboardFocus : public engine::Component {
public:
    engine::Ref<YesNoMenuController> Dialog;

    void OnFrame() override;
};

}  // namespace content
