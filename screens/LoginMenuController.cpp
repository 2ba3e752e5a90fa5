/*
 * Runs the login screen from the prefilled form to the start of the game. OnCreate fills the
 * fields, OnStart binds the buttons to operations by name and clears the flags left by the
 * previous scene, and OnFrame then drives the rest. ValidatePlayer only sends the request: success
 * is seen when OnFrame finds SceneController::PlayerIsValidated set, which starts the click
 * animation and LoadGame once. The flags shared with other screens are static members of
 * SceneController and IOController, so they outlive this controller and have to be reset on each
 * visit.
 */
#include "screens/LoginMenuController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/SpriteSequence.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"
#include "scene/SceneController.h"
#include "screens/AlertMenuController.h"
#include "screens/NewPlayerMenuController.h"
#include "screens/PasswordResetMenuController.h"
#include "storage/IOController.h"
#include "storage/SavedLogin.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"
#include "webservice/WebserviceController.h"

using namespace engine;

namespace {

// The login scene's "LoginMenu" fills MenuControl::LoginMenuController.
[[maybe_unused]] const bool LOGIN_REGISTERED =
    MenuControl::RegisterControllerSlot("LoginMenu", MenuControl::LoginMenuController);

}  // namespace

namespace {

// A null component gives a null trigger, so callers can pass widgets the scene doesn't have and
// test only the result.
UIEventTrigger* TriggerOf(const Component* c) {
    return c ? c->GetComponent<UIEventTrigger>() : nullptr;
}

// The drag lists take handlers directly: the trigger's Add knows only the drag-out name.
void AddDrag(EventHandlerList& list, Component* target, const std::string& operation,
             const Ref<UIEventTrigger>& argument = {}) {
    // A missing target adds no handler, which lets OnStart pass a null menu control here.
    if (!target) return;
    EventHandler h(Ref<Component>(target), operation);
    if (argument) h.parameter = std::any(argument);
    list.push_back(std::move(h));
}

void ShowObject(const Component* c, bool on) {
    if (c) c->Owner().SetActive(on);
}

}  // namespace

void LoginMenuController::OnCreate() {
    // The fields are filled before the forced-offline branch below switches the saved login off,
    // so they keep the saved name and password and the player only has to click.
    if (savedlogin::IsOn()) {
        if (PlayerName) PlayerName->SetValue(savedlogin::PlayerName());
        if (Password) Password->SetValue(savedlogin::Password());
        if (SaveCheckbox) SaveCheckbox->SetValue(true);
    } else if (PlayerName) {
        PlayerName->SetValue("guest");
    }
    // Looked up before OnStart, which binds the quit button to it, and kept for OnFrame's movie
    // test.
    _SceneController = SceneController::OfMainCamera();
    if (SceneController::ForcedOffline) {
        if (Warning) {
            Warning->SetKey(std::string(BASE_KEY) + "WarningSessionToken");
            Warning->Owner().SetActive(true);
        }
        savedlogin::SwitchOff();
        WasForcedOffline = true;
    }
}

// Asked once a frame of the screen has been shown: the check's connection and handshake would
// otherwise keep the first frame waiting, and its answer can't come within that frame anyway.
void LoginMenuController::CheckVersion() {
    // If the screen starts in frame 12, a call in frame 12 returns without marking the check as
    // asked, and the one in frame 13 sends it.
    if (engine::Time::Frame() <= _startFrame) return;
    _versionAsked = true;
    if (auto* web = WebserviceController::Instance())
        web->InsertIpAndSetOnlineStatusToTrue(Warning);
}

void LoginMenuController::OnStart() {
    _startFrame = engine::Time::Frame();
    _versionAsked = false;
    // The forced return keeps the saved login on; WasForcedOffline keeps this visit manual.
    if (SceneController::ForcedOffline) savedlogin::SwitchOn();
    if (VersionLabel)
        VersionLabel->SetText(Localization::Get("Version") + " " + WebserviceController::VERSION);

    auto* control = MenuControl::Instance();
    Ref<LoginMenuController> self(this);
    // The operations bound to self are looked up by these strings, so a name changed in
    // OperationTable has to change here too.
    if (auto& b = RocketButton) {
        b->Add("", self, "ValidatePlayer");
        b->Add("onHoverOver", self, "HoverOverLogin");
        b->Add("onHoverOut", self, "HoverOffLogin");
        b->Add("onSelect", self, "HoverOverLogin");
        b->Add("onDeselect", self, "HoverOffLogin");
    }
    if (auto& b = QuitButton) {
        b->Add("onHoverOver", control, "SelectIcon", b);
        b->Add("onHoverOut", control, "DeselectIcon", b);
        b->Add("", _SceneController, "PromptQuit");
        b->Add("", control, "PlayAudio", b);
    }
    if (auto& b = AudioSettingsButton) {
        b->Add("onHoverOver", control, "SelectIcon", b);
        b->Add("onHoverOut", control, "DeselectIcon", b);
        b->Add("", control, "OpenMenu", MenuControl::AudioSettingsMenu);
        b->Add("", control, "PlayAudio", b);
    }
    if (auto& b = NewPlayer) {
        b->Add("", control, "OpenMenu", MenuControl::NewPlayerMenu);
        b->Add("", MenuControl::NewPlayerMenuController, "ResetNewPlayerMenuGUI");
    }
    if (auto& b = ForgotPassword) {
        b->Add("", control, "OpenMenu", MenuControl::PasswordResetMenu);
        b->Add("", MenuControl::PasswordResetMenuController, "ResetPasswordResetMenuGUI");
    }
    // An input that is missing or has no trigger is skipped. PlayLoginButtonClickAnimation takes
    // this handler off again by the same two names, so they must stay equal in both places.
    for (Component* input :
         {static_cast<Component*>(PlayerName.Get()), static_cast<Component*>(Password.Get()),
          static_cast<Component*>(SaveCheckbox.Get())})
        if (auto* t = TriggerOf(input)) t->Add("onHoverOver", self, "PlayHoverOverSound");

    // Dragging over the rocket or the check box highlights it; ending or leaving the drag lowers
    // it again (a drag that ends over a control leaves it, the control itself gets no drag end).
    if (auto& b = RocketButton) {
        AddDrag(b->onDragOver, this, "HoverOverLogin");
        AddDrag(b->onDragEnd, this, "HoverOffLogin");
        AddDrag(b->onDragOut, this, "HoverOffLogin");
    }
    if (auto* box = TriggerOf(SaveCheckbox.Get())) {
        Ref<UIEventTrigger> boxRef(box);
        AddDrag(box->onDragOver, control, "SelectIcon", boxRef);
        AddDrag(box->onDragEnd, control, "DeselectIcon", boxRef);
        AddDrag(box->onDragOut, control, "DeselectIcon", boxRef);
    }

    // Both flags are read here before they are cleared below. JustLoggedIn is cleared even if the
    // movie is not played, or a later visit would still find it set.
    if (!SceneController::ForcedOffline && IOController::JustLoggedIn && _SceneController)
        _SceneController->PlayMovie(false);
    IOController::JustLoggedIn = false;
    InputDispatcher::SetSelected(nullptr);
    // Left set from the last login, this would make the first OnFrame launch the game again
    // without a new check.
    SceneController::PlayerIsValidated = false;
    SceneController::ForcedOffline = false;
}

// The order matters: the early version check comes before the movie test, and everything after
// that test waits until the movie has ended, including the automatic login, the launch and the
// keys.
void LoginMenuController::OnFrame() {
    // The first check goes out behind the intro movie too.
    if (!_versionAsked && !IOController::Online) CheckVersion();
    if (_SceneController && _SceneController->MoviePlaying) return;

    // The enabled blocker marks the first frame after the movie. A saved login is tried in that
    // frame, and disabling the blocker right after keeps it to a single try, so a refused login
    // isn't sent again every frame. After a forced return WasForcedOffline leaves the login to the
    // player.
    if (ScreenBlocker && ScreenBlocker->Enabled() && SaveCheckbox && SaveCheckbox->Value() &&
        !WasForcedOffline && !savedlogin::PlayerName().empty() && !savedlogin::Password().empty())
        ValidatePlayer();
    if (ScreenBlocker) ScreenBlocker->SetEnabled(false);

    if (!IOController::Online) {
        // The connecting text is set only while the label is hidden, so a warning already on
        // screen, such as the session one from OnCreate, is not overwritten.
        if (Warning && !Warning->Owner().ActiveInHierarchy()) {
            Warning->SetKey(std::string(BASE_KEY) + "WarningConnecting");
            Warning->Owner().SetActive(true);
        }
        CheckVersion();
    }

    // PlayerIsValidated stays set while the game loads; LaunchStarted is what stops a second
    // animation and a second LoadGame in the next frame.
    if (SceneController::PlayerIsValidated && !LaunchStarted()) {
        PlayLoginButtonClickAnimation();
        StartRoutine(LoadGame());
    }

    if (MenuControl::LoginMenu && MenuControl::LoginMenu->IsTop()) HandleTabbingControl();
}

// With an animator its enabled state is the answer, and _launchStarted counts only in a scene
// without one. PlayLoginButtonClickAnimation sets both.
bool LoginMenuController::LaunchStarted() const {
    return LoginClickAnimator ? LoginClickAnimator->Enabled() : _launchStarted;
}

// Reached from the rocket, the keys and the automatic login, so the tests for a request under way
// and for a finished login sit here and not in the callers.
void LoginMenuController::ValidatePlayer() {
    if (!IOController::Online || SceneController::PlayerIsLoading ||
        SceneController::PlayerIsValidated)
        return;
    // Locked out: the keys reach this as well as the rocket, and are refused alike.
    if (_FailedLoginAttempts > _MaxFailedLoginAttempts) return;
    // Set before the request goes out, so a second click or key press is refused. With a client
    // this method doesn't clear it again; without one no answer can come, so the else branch below
    // does.
    SceneController::PlayerIsLoading = true;
    std::string name = PlayerName ? PlayerName->Value() : "";
    std::string password = Password ? Password->Value() : "";
    // A ';' in either field empties both, and the request is still sent, with an empty name and
    // password.
    if (name.find(';') != std::string::npos || password.find(';') != std::string::npos) {
        name.clear();
        password.clear();
    }
    if (auto* web = WebserviceController::Instance())
        web->ValidatePlayer(name, password, Warning);
    else {
        Log::Error("No web-service client in this scene: the login can't be checked.");
        SceneController::PlayerIsLoading = false;
    }
    HoverOffLogin();
}

// Acts on the selected object and never moves the selection. Space counts only on the check box
// and the rocket, since in a text field it is typed input, and Return does not toggle the check
// box.
void LoginMenuController::HandleTabbingControl() {
    SceneObject* selected = InputDispatcher::Selected();
    if (!selected) return;
    bool enter = Input::GetKeyDown(Key::KeypadEnter);
    bool ret = Input::GetKeyDown(Key::Return);
    bool space = Input::GetKeyDown(Key::Space);
    if ((ret || enter) && ((PlayerName && selected == PlayerName->OwnerPtr()) ||
                           (Password && selected == Password->OwnerPtr())))
        ValidatePlayer();
    if ((space || enter) && SaveCheckbox && selected == SaveCheckbox->OwnerPtr())
        SaveCheckbox->SetValue(!SaveCheckbox->Value());
    if ((space || enter || ret) && RocketButton && selected == RocketButton->OwnerPtr())
        ValidatePlayer();
}

void LoginMenuController::FailedLoginAttempt() {
    // The value before the increment is compared, so the lock comes one failure after the maximum.
    // With a maximum of 3, the fourth failure finds 3, locks the rocket and leaves the counter at
    // 4, which ValidatePlayer's test (4 > 3) then refuses.
    std::int32_t before = _FailedLoginAttempts++;
    if (before < _MaxFailedLoginAttempts) return;
    if (RocketButton) {
        if (auto* look = RocketButton->GetComponent<engine::Button>()) look->SetEnabled(false);
        if (auto* box = RocketButton->GetComponent<BoxCollider>()) box->SetEnabled(false);
        RocketButton->SetEnabled(false);
    }
    if (Warning) Warning->SetKey(std::string(BASE_KEY) + "WarningTooManyAttempts");
}

void LoginMenuController::IncorrectVersion() {
    if (Warning) {
        Warning->Owner().SetActive(true);
        Warning->SetKey(std::string(BASE_KEY) + "WarningVersion");
    }
    // The login screen's colliders are switched off before the alert opens, and nothing here
    // switches them on again. Without a menu control the warning is still shown, but no alert
    // opens.
    auto* control = MenuControl::Instance();
    if (control) control->DisableColliders(OwnerPtr());
    AlertMenuController::ForceClickAlert();
    if (control && MenuControl::AlertMenu) control->OpenMenu(MenuControl::AlertMenu);
}

// Clears the form away and shows the launch. It must run in the frame that starts LoadGame,
// because it sets the state LaunchStarted reads.
void LoginMenuController::PlayLoginButtonClickAnimation() {
    for (Component* input :
         {static_cast<Component*>(PlayerName.Get()), static_cast<Component*>(Password.Get()),
          static_cast<Component*>(SaveCheckbox.Get())})
        if (auto* t = TriggerOf(input)) t->Remove("onHoverOver", "PlayHoverOverSound");

    ShowObject(PlayerName.Get(), false);
    ShowObject(Password.Get(), false);
    ShowObject(SaveCheckbox.Get(), false);
    ShowObject(NewPlayer.Get(), false);
    ShowObject(ForgotPassword.Get(), false);
    ShowObject(Warning.Get(), false);
    for (auto& o : ObjectsToHideOnLogin)
        if (o) o->SetActive(false);

    if (auto& b = RocketButton) {
        // With its handlers gone, a hover can't bring back the highlight that is turned off below.
        // Only the rocket's sprite is disabled: the object stays active, unlike the parts hidden
        // above, since the launch sound plays from a source on it.
        b->DestroyAllEvents();
        if (auto* sprite = b->GetComponent<Sprite>()) sprite->SetEnabled(false);
        if (auto* sound = b->GetComponent<AudioSource>()) sound->Play();
    }
    if (RocketButtonHoverOver) RocketButtonHoverOver->SetEnabled(false);

    _launchStarted = true;
    if (auto& a = LoginClickAnimator) {
        a->Owner().SetActive(true);
        if (auto* image = a->GetComponent<Sprite>()) image->SetEnabled(true);
        a->SetEnabled(true);
    }
}

Routine LoginMenuController::LoadGame() {
    // The routine may belong to the web-service client (after a registration): the screen can
    // go while it waits.
    Ref<LoginMenuController> self(this);
    // The login is saved before the wait, while the fields are sure to exist. An unticked or
    // missing check box switches the saved login off.
    if (SaveCheckbox && SaveCheckbox->Value())
        savedlogin::Save(PlayerName ? PlayerName->Value() : "", Password ? Password->Value() : "");
    else
        savedlogin::SwitchOff();
    co_await Seconds(2.5);
    // No member may be touched after the wait until this test has passed.
    if (!self) co_return;
    if (LoginClickAnimator) LoginClickAnimator->Owner().SetActive(false);
    // If the controller found in OnCreate is gone or was never there, the main camera is asked
    // once more.
    if (_SceneController)
        _SceneController->LoadMiniGame();
    else if (auto* scene = SceneController::OfMainCamera())
        scene->LoadMiniGame();
}

void LoginMenuController::PlayHoverOverSound() {
    if (auto* sound = GetComponent<AudioSource>()) sound->Play();
}

void LoginMenuController::HoverOverLogin() {
    if (RocketButtonHoverOver) RocketButtonHoverOver->SetEnabled(true);
}

void LoginMenuController::HoverOffLogin() {
    if (RocketButtonHoverOver) RocketButtonHoverOver->SetEnabled(false);
}

// Hides the click animation's object and raises the hover highlight; StaticIcon does the reverse.
void LoginMenuController::AnimateIcon() {
    if (LoginClickAnimator) LoginClickAnimator->Owner().SetActive(false);
    if (RocketButtonHoverOver) RocketButtonHoverOver->SetEnabled(true);
}

void LoginMenuController::StaticIcon() {
    if (LoginClickAnimator) LoginClickAnimator->Owner().SetActive(true);
    if (RocketButtonHoverOver) RocketButtonHoverOver->SetEnabled(false);
}

// Quits at once, whereas the quit button is bound to the scene controller's PromptQuit.
void LoginMenuController::ExitGame() {
    Engine::Current().Quit();
}

// Starts from a copy of SuperMenu's table, so the inherited operations stay available by name. The
// table is built on the first call and shared by all instances.
const Operations& LoginMenuController::OperationTable() {
    static const Operations ops =
        Operations(SuperMenu::OperationTable())
            .Add("ValidatePlayer", &LoginMenuController::ValidatePlayer)
            .Add("HandleTabbingControl", &LoginMenuController::HandleTabbingControl)
            .Add("IncorrectVersion", &LoginMenuController::IncorrectVersion)
            .Add("FailedLoginAttempt", &LoginMenuController::FailedLoginAttempt)
            .Add("PlayLoginButtonClickAnimation",
                 &LoginMenuController::PlayLoginButtonClickAnimation)
            .AddRaw("LoadGame", 0,
                    [](Component& c, const std::any*) {
                        // LoadGame returns a Routine that has to be handed to StartRoutine, so
                        // this entry starts it on the controller instead of just calling the
                        // method.
                        auto& s = static_cast<LoginMenuController&>(c);
                        s.StartRoutine(s.LoadGame());
                    })
            .Add("PlayHoverOverSound", &LoginMenuController::PlayHoverOverSound)
            .Add("HoverOverLogin", &LoginMenuController::HoverOverLogin)
            .Add("HoverOffLogin", &LoginMenuController::HoverOffLogin)
            .Add("AnimateIcon", &LoginMenuController::AnimateIcon)
            .Add("StaticIcon", &LoginMenuController::StaticIcon)
            .Add("ExitGame", &LoginMenuController::ExitGame);
    return ops;
}
