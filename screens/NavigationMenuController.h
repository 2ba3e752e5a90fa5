#pragma once
// The in-game navigation menu: audio settings, change of account and quit. The last two ask
// for confirmation through the yes/no dialog.
#include "engine/core/Ref.h"
#include "ui/SuperMenu.h"

class UIEventTrigger;

class NavigationMenuController : public SuperMenu {
public:
    engine::Ref<UIEventTrigger> AudioSettingsButton;
    engine::Ref<UIEventTrigger> ChangeAccountButton;
    engine::Ref<UIEventTrigger> QuitButton;

    // Makes the audio settings menu clickable (its colliders are off outside the login scene).
    void TurnOnColliders();
    void ExitGame();

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnStart() override;
};
