/*
 * Checks the yes/no dialog on each frame and swaps the resting image of its two buttons, so that
 * the selected one wears the focus ring.
 */
#include "content/KeyboardFocus.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Sprite.h"
#include "screens/YesNoMenuController.h"

namespace content {

void KeyboardFocus::OnFrame() {
    auto* dialog = Dialog.Get();
    if (!dialog) return;
    // Null when another menu is on top, which turns both buttons back to "Button".
    UIEventTrigger* current = dialog->IsTop() ? dialog->CurrentButton() : nullptr;
    for (auto* trigger : {dialog->YesButton.Get(), dialog->NoButton.Get()}) {
        auto* look = trigger ? trigger->GetComponent<engine::Button>() : nullptr;
        if (!look) continue;
        std::string normal = trigger == current ? "ButtonFocus" : "Button";
        if (look->NormalSprite == normal) continue;
        auto* sprite = trigger->GetComponent<engine::Sprite>();
        // The hover and pressed looks stay as they are; only the resting look changes.
        bool resting = sprite && sprite->SpriteName() == look->NormalSprite;
        // Changed only after the test above, which needs the old name.
        look->NormalSprite = normal;
        if (resting) sprite->SetSpriteName(normal);
    }
}

}  // namespace content
