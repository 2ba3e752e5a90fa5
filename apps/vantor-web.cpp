// The Vantor client in a web browser. The page that loads it gives it a canvas; the game draws
// there at 1280 x 720 (the page scales it), one frame per browser animation frame, and talks to
// the web service the page came from. The browser keeps the player's files (loaded before the
// game starts) and does the TLS itself, so there is no CA file and no embedded service.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "content/GameScenes.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Core.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/store/DataFolders.h"
#include "engine/store/Persistence.h"
#include "engine/store/Settings.h"
#include "scene/SceneController.h"

namespace {

// The page's own origin ("https://host:port"); empty outside a page (a worker, node).
// clang-format off
EM_JS(int, vantor_page_origin, (char* into, int room), {
    if (typeof window === "undefined" || !window.location) return 0;
    return stringToUTF8(window.location.origin, into, room);
});
// clang-format on

std::string PageOrigin() {
    char origin[2048];
    int size = vantor_page_origin(origin, sizeof origin);
    return std::string(origin, std::size_t(std::max(size, 0)));
}

// Where the preloaded files sit in the browser's file system (see apps/CMakeLists.txt).
constexpr const char* CONTENT_DIR = "/content";
constexpr const char* FONT_DIR = "/fonts";
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

struct Game {
    engine::Engine engine;
    std::unique_ptr<engine::Renderer> renderer;
    double lastFrameMs = 0;
};
// Lives for the page: the browser calls the frame function after main has returned.
Game* g_game = nullptr;
// The page may say WebGL is ready before the first scene has its controller.
bool g_webGlReadyPending = false;

void ApplyWebGlReady() {
    if (auto* scene = SceneController::OfMainCamera()) {
        scene->WebGlIsReady();
        g_webGlReadyPending = false;
    }
}

void Frame() {
    double now = emscripten_get_now();
    // A tab in the background gets no frames: the first one after it counts as one short step.
    float dt = g_game->lastFrameMs > 0 ? float(std::min(0.1, (now - g_game->lastFrameMs) / 1000))
                                       : 1.0f / 60.0f;
    g_game->lastFrameMs = now;
    if (g_webGlReadyPending) ApplyWebGlReady();
    if (!g_game->renderer->RunFrame(g_game->engine, dt) || g_game->engine.QuitRequested()) {
        // The game's quit: no window to close in a page, so the frames stop and the picture stays.
        emscripten_cancel_main_loop();
        g_game->renderer->Detach();
        engine::AudioMixer::CloseDevice();
        engine::Log::Info("The game has ended.");
    }
}

// The settings a page needs: its own origin as the service, the browser's trust.
void UsePageSettings() {
    engine::Settings::Load();
    engine::SettingsValues values = engine::Settings::Current();
    values.ServiceBaseUrl = PageOrigin();
    values.CaFile.clear();
    engine::Settings::Set(values);
    if (auto problem = engine::ServiceAddressProblem(values))
        engine::Log::Error("The game's service can't be used: " + *problem);
}

void StartGame(const std::string& storageError) {
    if (!storageError.empty())
        engine::Log::Warning("The saved game could not be loaded: " + storageError);
    try {
        engine::DataFolders::Ensure(engine::DataFolders::DataDir());
    } catch (const engine::DataFolderError& e) {
        engine::Log::Error(e.what());
    }
    UsePageSettings();
    g_game = new Game;
    g_game->renderer = engine::Renderer::CreateWindow("Vantor", WIDTH, HEIGHT);
    if (!g_game->renderer) {
        engine::Log::Error("Nothing can be drawn: the page's canvas gave no renderer.");
        return;
    }
    content::ApplyControlStyle(*g_game->renderer);
    engine::AudioMixer::OpenDevice();
    engine::Input::Attach();
    content::RegisterGameScenes();
    g_game->renderer->AttachTo(g_game->engine);
    engine::Scenes::Load("LoginScreen");
    // 0: the browser's own pace (its animation frames); 0: main returns, the game lives on.
    emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace

// The page calls SceneController.WebGlIsReady() by name; its SceneController object forwards
// here (Module._SceneControllerWebGlIsReady()).
extern "C" EMSCRIPTEN_KEEPALIVE void SceneControllerWebGlIsReady() {
    g_webGlReadyPending = true;
    if (g_game) ApplyWebGlReady();
}

int main() {
    setenv("VANTOR_FONT_DIR", FONT_DIR, 0);
    engine::Paths::SetContentDir(CONTENT_DIR);
    // The game starts once the browser has read the kept files in: nothing waits meanwhile.
    engine::store::LoadDataFolder(StartGame);
    return 0;
}
