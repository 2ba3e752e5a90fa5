#pragma once
// The scene's controller, on the main camera's object: which kind of scene is active (flags set
// from the active scene's name when the controller is created) and the login state that carries
// across scenes. At the scene's start it sets the gravity, starts or stops the music and fades
// the screen in from black; a scene change fades it out and then loads the next scene. It also
// plays the login scene's intro movie, asks the quit and change-account questions through the
// yes/no dialog and loads the scene that follows a login.
#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscription.h"
#include "world/SceneKind.h"

namespace engine {
class AlphaGroup;
}
class MusicManager;
class UIEventTrigger;

class SceneController : public engine::Component {
public:
    // Login state, for the whole run. While ForcedOffline is set, a switch loads nothing but
    // the login scene.
    static bool ForcedOffline;
    static bool PlayerIsLoading;
    static bool PlayerIsValidated;

    // Which kind of scene the controller created last belongs to; at most one is set.
    static bool InLoginScreen() { return Is(SceneKind::LoginScreen); }
    static bool InPlayerCreation() { return Is(SceneKind::PlayerCreation); }
    static bool InSolarSystem() { return Is(SceneKind::SolarSystem); }
    static bool InDeepSpace() { return Is(SceneKind::DeepSpace); }
    static bool InLaunchScene() { return Is(SceneKind::LaunchScene); }
    static bool InSurfaceScene() { return Is(SceneKind::SurfaceScene); }
    static bool InLandingScene() { return Is(SceneKind::LandingScene); }
    static bool InSpaceDebris() { return Is(SceneKind::SpaceDebris); }
    static bool InSpacePortAmerica() { return Is(SceneKind::SpacePortAmerica); }
    // Set by the page that hosts a web build; nothing here reads it.
    static bool WebGlReady() { return _WebGlReady; }

    // Scene settings.
    bool ShowDebugButtons = true;
    // The full-screen overlay: alpha 1 covers the scene. Found below this object when unset.
    engine::Ref<engine::AlphaGroup> Fader;
    // Seconds the fade-out before a scene change lasts.
    float FadeSpeed = 1.0f;
    // The scene's music clip; empty for none.
    engine::AudioClipRef BackgroundMusic;
    bool MoviePlaying = false;
    engine::Ref<::MusicManager> MusicManager;

    // The controller on the main camera's object (without a camera: the object tagged
    // "MainCamera", else the first controller of the scene); none when the scene has none.
    static SceneController* OfMainCamera();

    // Fades out and loads `scene`; a scene without a fader switches at once.
    void SwitchSceneName(const std::string& scene);
    // Binds the button's click to SwitchSceneName(sceneName).
    void CreateSwitchSceneEvent(UIEventTrigger* button, const std::string& sceneName);
    // At once, without a fade: "Arena" for a player who has chosen a password, else
    // "PasswordSelect".
    void LoadMiniGame();
    // Open the yes/no dialog with the quit or the change-account question.
    void PromptQuit();
    void PromptChangeAccount();
    // Switches off the saved login, clears the login flags and goes to the login scene.
    void ReturnToLogin();
    void QuitGame();
    engine::Routine WaitAndQuit();
    // The intro movie through the scene's video player: music off, the cursor shown or hidden,
    // and EndMovie once the player reports it stopped (ended, skipped or failed). A second call
    // while it plays does nothing.
    void PlayMovie(bool showMouse);
    // Music and cursor back after the movie.
    void EndMovie();
    // In the login scene, loads the intro movie from the streaming-assets folder.
    void SetVideo();
    // Kept as a hook at the end of a movie; it records nothing.
    void AddVideoToHistory();
    // The folder of files read as they are (movies): content/StreamingAssets.
    static std::string StreamingAssetsPath();

    // Opens an http or https address in the player's browser.
    void GoToMiniGameWebsite(const std::string& url);
    void WebGlIsReady();

    // The routines the controller runs; public so a scene's own code can await them.
    engine::Routine FadeIn();
    engine::Routine FadeOut();
    engine::Routine LoadScene(std::string scene);

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

    // Clears the nine flags and sets the one that belongs to `sceneName` (see world/SceneKind.h).
    static void SetSceneFlags(const std::string& sceneName);
    // Back to the state of a fresh run: login flags and scene flags clear, WebGlReady set.
    static void ResetStatics();

protected:
    void OnCreate() override;
    void OnDestroy() override { _MovieStopped.Disconnect(); }

private:
    engine::Routine PlayBackgroundMusic();

    engine::RoutineHandle _FadeIn;
    // EndMovie on the video player's Stopped event: added once, dropped with this controller.
    engine::Subscription _MovieStopped;

    static bool Is(SceneKind kind) { return SceneKinds::Current() == kind; }

    static bool _WebGlReady;
};
