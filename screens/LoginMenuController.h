#pragma once
// The login screen: a player name, a password, a check box that saves the login and the rocket
// button. While the game is offline it repeats the service's version check; it refills the
// inputs from the saved login and logs in with it once after the intro movie; it locks the
// rocket after too many refused logins, shows the forced-update alert, plays the launch
// animation and hands over to the scene after a login. Its other buttons open the registration,
// password-reset, audio-settings and quit dialogs.
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "ui/SuperMenu.h"

namespace engine {
class BoxCollider;
class Label;
class Sprite;
class SpriteSequence;
class TextInput;
class Toggle;
}  // namespace engine
class SceneController;
class UIEventTrigger;

class LoginMenuController : public SuperMenu {
public:
    static constexpr const char* BASE_KEY = "LoginMenu/";

    std::vector<engine::Ref<engine::SceneObject>> ObjectsToHideOnLogin;
    engine::Ref<UIEventTrigger> AudioSettingsButton;
    engine::Ref<UIEventTrigger> ForgotPassword;
    // The launch animation; enabled means started. Its object also carries the sprite it plays.
    engine::Ref<engine::SpriteSequence> LoginClickAnimator;
    engine::Ref<UIEventTrigger> NewPlayer;
    engine::Ref<engine::TextInput> Password;
    engine::Ref<engine::TextInput> PlayerName;
    engine::Ref<UIEventTrigger> QuitButton;
    // On an object with a sprite, an audio source, a box collider and maybe a button look.
    engine::Ref<UIEventTrigger> RocketButton;
    engine::Ref<engine::Sprite> RocketButtonHoverOver;
    // Its object carries its own trigger.
    engine::Ref<engine::Toggle> SaveCheckbox;
    // Enabled until the first frame after the intro movie.
    engine::Ref<engine::BoxCollider> ScreenBlocker;
    engine::Ref<engine::Label> VersionLabel;
    engine::Ref<engine::Label> Warning;
    bool WasForcedOffline = false;

    std::int32_t _FailedLoginAttempts = 0;
    static constexpr std::int32_t _MaxFailedLoginAttempts = 100;
    engine::Ref<::SceneController> _SceneController;

    void ValidatePlayer();
    void HandleTabbingControl();
    // Virtual so that a test scene can stand in for the screen where the web-service callbacks
    // reach it.
    virtual void IncorrectVersion();
    virtual void FailedLoginAttempt();
    virtual void PlayLoginButtonClickAnimation();
    // Saves the login and leaves the scene; the caller runs it as a routine.
    virtual engine::Routine LoadGame();
    void PlayHoverOverSound();
    void HoverOverLogin();
    void HoverOffLogin();
    void AnimateIcon();
    void StaticIcon();
    void ExitGame();

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    bool LaunchStarted() const;
    void CheckVersion();
    bool _launchStarted = false;
    std::uint64_t _startFrame = 0;
    bool _versionAsked = false;
};
