/*
 * Creation sets up the scene, and later scene changes run as two routines that meet in the fader's
 * alpha: FadeOut raises it while LoadScene waits until it reads exactly 1. The intro movie goes
 * out through VideoPlayerController and comes back through its Stopped event to EndMovie. Buttons
 * reach the methods by name through OperationTable, so a renamed method needs its entry and the
 * bindings kept in step. The login flags are static and so carry over from one scene's controller
 * to the next.
 */
#include "scene/SceneController.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Desktop.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Physics.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/store/Settings.h"
#include "engine/widgets/AlphaGroup.h"
#include "media/VideoPlayerController.h"
#include "scene/MusicManager.h"
#include "screens/YesNoMenuController.h"
#include "storage/IOController.h"
#include "storage/SavedLogin.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"
#include "webservice/models/PlayerModel.h"
#include "world/Enumerations.h"

using namespace engine;

bool SceneController::ForcedOffline = false;
bool SceneController::PlayerIsLoading = false;
bool SceneController::PlayerIsValidated = false;
bool SceneController::_WebGlReady = true;

void SceneController::SetSceneFlags(const std::string& sceneName) {
    SceneKinds::SetCurrent(SceneKinds::Of(sceneName));
}

// Repeats the starting values of the statics above; a new static needs its line here as well.
void SceneController::ResetStatics() {
    ForcedOffline = PlayerIsLoading = PlayerIsValidated = false;
    SetSceneFlags("");
    _WebGlReady = true;
}

SceneController* SceneController::OfMainCamera() {
    if (Camera* camera = Camera::Main())
        if (auto* c = camera->GetComponent<SceneController>()) return c;
    // Also reached when the main camera carries no controller. The first one found is only a
    // fallback, since a tagged one later in the list still wins.
    SceneController* first = nullptr;
    for (auto* c : SceneObject::FindComponents<SceneController>()) {
        if (c->Owner().Tag() == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

void SceneController::OnCreate() {
    // Set first, because InLoginScreen and the other scene queries, which SetVideo relies on, read
    // this state.
    SetSceneFlags(Engine::Current().ActiveSceneName());
    Physics::SetGravity({0.0f, -3.0f, 0.0f});
    // Inside this class the bare name means the Ref field, so the class itself needs the leading
    // colons.
    if (!MusicManager) MusicManager = SceneObject::FindComponent<::MusicManager>();
    // The music player survives scene loads, so a scene without a clip must stop it or the last
    // scene's music would run on.
    if (BackgroundMusic)
        StartRoutine(PlayBackgroundMusic());
    else
        ::MusicManager::StopMusic();
    if (!Fader) Fader = Owner().GetComponentInChildren<AlphaGroup>();
    if (Fader) {
        // Covers the scene at once. The handle is kept so that SwitchSceneName can stop a fade-in
        // still under way.
        Fader->SetAlpha(1.0f);
        _FadeIn = StartRoutine(FadeIn());
    }
}

std::string SceneController::StreamingAssetsPath() {
    return (Paths::ContentDir() / "StreamingAssets").string();
}

void SceneController::PlayMovie(bool showMouse) {
    if (MoviePlaying) return;
    MoviePlaying = true;
    ::MusicManager::StopMusic();
    // Once for the controller's life: a handler per call would end the movie once per call.
    // The subscription ends with this controller; the Ref covers the moment between its
    // destruction request and its end.
    if (!_MovieStopped)
        _MovieStopped =
            VideoPlayerController::Stopped.Subscribe([self = Ref<SceneController>(this)] {
                if (self) self->EndMovie();
            });
    // Loads something only in the login scene; elsewhere PlayVideo starts whatever the player
    // already holds. The subscription is made before this, so a movie that fails early still
    // reaches EndMovie.
    SetVideo();
    VideoPlayerController::PlayVideo();
    Cursor::SetVisible(showMouse);
}

void SceneController::EndMovie() {
    MoviePlaying = false;
    Cursor::SetVisible(true);
    // PlayMovie stopped this clip; with true, a stopped clip starts and one already playing runs
    // on.
    if (BackgroundMusic) ::MusicManager::PlayMusic(BackgroundMusic, true);
    AddVideoToHistory();
}

void SceneController::SetVideo() {
    if (InLoginScreen())
        VideoPlayerController::SetVideo(StreamingAssetsPath() + "/CompanyLogo.mp4");
}

void SceneController::AddVideoToHistory() {}

Routine SceneController::PlayBackgroundMusic() {
    MoviePlaying = false;
    ::MusicManager::PlayMusic(BackgroundMusic, true);
    // The co_await is what makes this function a coroutine; without it there would be no Routine
    // to hand to StartRoutine.
    co_await NextFrame();
}

Routine SceneController::FadeIn() {
    while (Fader) {
        if (Fader->Alpha() > 0.0f) {
            // Half the alpha per second, so clearing from 1 takes two seconds whatever FadeSpeed
            // says. A FadeOut with a FadeSpeed of 2 adds the same half per second, so the two
            // running together would stand still.
            Fader->SetAlpha(Fader->Alpha() - 0.5f * Time::Delta());
            co_await NextFrame();
        } else {
            Fader->Interactive = false;
            co_await NextFrame();
            co_return;
        }
    }
}

Routine SceneController::FadeOut() {
    while (Fader) {
        if (Fader->Alpha() < 1.0f) {
            // A zero or negative duration is a cut to black.
            float step = FadeSpeed > 0.0f ? Time::Delta() / FadeSpeed : 1.0f;
            // With a FadeSpeed of 2, a frame of 0.02 seconds adds 0.01, which makes about 100
            // frames from clear to black.
            Fader->SetAlpha(Fader->Alpha() + step);
            co_await NextFrame();
        } else {
            Fader->Interactive = false;
            co_await NextFrame();
            co_return;
        }
    }
}

// The name is taken by value because the routine outlives the call; a reference could dangle
// during the wait.
Routine SceneController::LoadScene(std::string scene) {
    // A fader that goes away on the way no longer holds the switch back.
    co_await Until([this] { return !Fader || Fader->Alpha() == 1.0f; });
    // Checked after the wait, so a flag set during the fade still counts.
    if (ForcedOffline && scene != Enumerations::Scenes::LOGINSCREEN) {
        Log::Info(
            fmt::format("Canceled load scene '{0}'. Reason: Forced offline.", Escaped(scene)));
        co_return;
    }
    Scenes::Load(scene);
}

void SceneController::SwitchSceneName(const std::string& scene) {
    if (!Fader) {
        // Nothing to fade: the same rule, at once.
        StartRoutine(LoadScene(scene));
        return;
    }
    // The fade-in would hold the alpha back (for good with a FadeSpeed of 2 or more).
    StopRoutine(_FadeIn);
    // Starts from clear even when a fade-in was cut short. Right after creation the alpha is still
    // 1, which would end LoadScene's wait at once and skip the fade.
    Fader->SetAlpha(0.0f);
    StartRoutine(FadeOut());
    StartRoutine(LoadScene(scene));
}

void SceneController::CreateSwitchSceneEvent(UIEventTrigger* button, const std::string& sceneName) {
    if (!button) {
        Log::Error("Failed to create switch scene event.");
        return;
    }
    // The click looks the method up by this text, so it must be an entry of OperationTable.
    button->Add("", this, "SwitchSceneName", sceneName);
}

void SceneController::LoadMiniGame() {
    auto player = IOController::PlayerModel;
    // With no player loaded this is false, which leads to the password scene.
    bool chosePassword =
        player && std::find(player->PreviousEvents.begin(), player->PreviousEvents.end(),
                            Enumerations::Event::PasswordSelect) != player->PreviousEvents.end();
    Scenes::Load(chosePassword ? Enumerations::Scenes::ARENA
                               : Enumerations::Scenes::PASSWORDSELECT);
}

void SceneController::PromptQuit() {
    auto* yesNo = MenuControl::YesNoMenuController.Get();
    auto* control = MenuControl::Instance();
    if (!yesNo || !control) {
        Log::Error("No YesNoMenu in this scene!");
        return;
    }
    // The same dialog serves PromptChangeAccount, so its question is set before each opening;
    // otherwise the earlier one could still be there.
    yesNo->InitQuitMenu();
    control->OpenMenu(MenuControl::YesNoMenu);
}

void SceneController::PromptChangeAccount() {
    auto* yesNo = MenuControl::YesNoMenuController.Get();
    auto* control = MenuControl::Instance();
    if (!yesNo || !control) {
        Log::Error("No YesNoMenu in this scene!");
        return;
    }
    yesNo->InitAccountChangeMenu();
    control->OpenMenu(MenuControl::YesNoMenu);
}

void SceneController::ReturnToLogin() {
    // Done before the switch, so the saved login is already off when the login scene loads. That
    // scene is also the one LoadScene lets through while ForcedOffline is set.
    savedlogin::SwitchOff();
    IOController::JustLoggedIn = false;
    PlayerIsValidated = false;
    PlayerIsLoading = false;
    SwitchSceneName(Enumerations::Scenes::LOGINSCREEN);
}

void SceneController::QuitGame() {
    Engine::Current().Quit();
}

Routine SceneController::WaitAndQuit() {
    co_await Seconds(0.5);
    QuitGame();
}

void SceneController::GoToMiniGameWebsite(const std::string& url) {
    Desktop::OpenUrl(url, engine::Settings::Current().UrlOpener);
}

void SceneController::WebGlIsReady() {
    _WebGlReady = true;
}

const Operations& SceneController::OperationTable() {
    static const Operations ops =
        Operations(Component::OperationTable())
            .Add("SwitchSceneName", &SceneController::SwitchSceneName)
            .Add("LoadMiniGame", &SceneController::LoadMiniGame)
            .Add("PromptQuit", &SceneController::PromptQuit)
            .Add("PromptChangeAccount", &SceneController::PromptChangeAccount)
            .Add("ReturnToLogin", &SceneController::ReturnToLogin)
            .Add("QuitGame", &SceneController::QuitGame)
            .AddRaw("WaitAndQuit", 0,
                    [](Component& c, const std::any*) {
                        auto& s = static_cast<SceneController&>(c);
                        // WaitAndQuit returns a Routine, which must be started on the controller
                        // to run through its half-second wait, hence the raw entry instead of a
                        // plain Add.
                        s.StartRoutine(s.WaitAndQuit());
                    })
            .Add("PlayMovie", &SceneController::PlayMovie)
            .Add("EndMovie", &SceneController::EndMovie)
            .Add("SetVideo", &SceneController::SetVideo)
            .Add("AddVideoToHistory", &SceneController::AddVideoToHistory)
            .Add("GoToMiniGameWebsite", &SceneController::GoToMiniGameWebsite)
            .Add("WebGlIsReady", &SceneController::WebGlIsReady);
    return ops;
}
