#include "apps/WindowLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "apps/ClientConsole.h"
#include "apps/CommandLine.h"
#include "apps/Scenario.h"
#include "content/GameScenes.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Core.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "scene/FixResolution.h"
#include "scene/SceneController.h"
#include "storage/IOController.h"

namespace apps {

namespace {

// Frames at a steady pace: the display's refresh where presenting waits for it, else at most
// 60 a second, sleeping between them.
class Pacer {
public:
    explicit Pacer(bool vsync) : _vsync(vsync) {}
    float Next() {
        auto now = clock::now();
        if (!_vsync && _started) {
            auto due = _last + FRAME;
            if (now < due) {
                std::this_thread::sleep_until(due);
                now = clock::now();
            }
        }
        float dt = _started ? std::min(0.1f, std::chrono::duration<float>(now - _last).count())
                            : 1.0f / 60.0f;
        _started = true;
        _last = now;
        return dt;
    }

private:
    using clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds FRAME{16667};
    bool _vsync;
    bool _started = false;
    clock::time_point _last;
};

// The scenario of --script, or none without one; the usage error when the file can't be read or
// parsed.
int LoadScenario(const PlayOptions& options, std::unique_ptr<ScenarioPlayer>& scenario) {
    if (options.script.empty()) return 0;
    std::ifstream in(options.script, std::ios::binary);
    std::error_code ec;
    // A folder opens as an empty file: it is no scenario, as a missing file is none.
    if (!in || !std::filesystem::is_regular_file(options.script, ec)) {
        std::fprintf(stderr, "vantor: can't read the scenario %s\n", options.script.c_str());
        return USAGE_ERROR;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        scenario = std::make_unique<ScenarioPlayer>(
            ParseScenario(text.str()),
            options.screenshots.empty() ? std::filesystem::current_path()
                                        : std::filesystem::absolute(options.screenshots),
            Say);
    } catch (const ScenarioError& e) {
        std::fprintf(stderr, "vantor: %s: %s\n", options.script.c_str(), e.what());
        return USAGE_ERROR;
    }
    return 0;
}

std::unique_ptr<engine::Renderer> OpenRenderer(const PlayOptions& options) {
    auto renderer = options.headless
                        ? engine::Renderer::CreateOffscreen(options.width, options.height)
                        : engine::Renderer::CreateWindow("Vantor", options.width, options.height);
    if (!renderer) {
        std::fprintf(stderr, "vantor: nothing can be drawn (see the log above)\n");
        return nullptr;
    }
    content::ApplyControlStyle(*renderer);
    // A window is played by a person: sound goes to the device (SDL's dummy one where there is no
    // sound card). Headless runs keep mixing in the frame loop, so they stay the same everywhere.
    if (!options.headless) engine::AudioMixer::OpenDevice();
    return renderer;
}

// Narrowing works from the whole screen: each camera starts over from it.
void KeepAspectRatio() {
    for (auto* camera : engine::Camera::All()) {
        if (camera == FixResolution::_BackgroundCamera.Get()) continue;
        camera->Viewport = {0, 0, 1, 1};
        FixResolution::SetCamera(camera);
    }
}

void RunFrames(engine::Engine& eng, engine::Renderer& renderer, const PlayOptions& options) {
    Pacer pacer(renderer.VSync());
    auto sizeChanges = renderer.SizeChanges();
    const auto start = std::chrono::steady_clock::now();
    for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        float dt = pacer.Next();
        if (!renderer.RunFrame(eng, dt)) {
            // A closed window quits the way the game's own quit does.
            if (!eng.QuitRequested())
                if (auto* scene = SceneController::OfMainCamera()) scene->QuitGame();
            break;
        }
        // A new window size (the player's or full screen's) keeps the picture's aspect ratio.
        if (renderer.SizeChanges() != sizeChanges) {
            sizeChanges = renderer.SizeChanges();
            KeepAspectRatio();
        }
        if (options.seconds >= 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                options.seconds)
            break;
    }
}

int ScenarioOutcome(ScenarioPlayer& scenario, const PlayOptions& options, bool gameQuit) {
    if (gameQuit) scenario.GameQuit();
    if (scenario.Failed()) {
        std::fprintf(stderr, "vantor: scenario %s failed at %s\n", options.script.c_str(),
                     scenario.Failure().c_str());
        return 1;
    }
    if (!scenario.Finished()) {
        std::fprintf(stderr, "vantor: scenario %s did not finish\n", options.script.c_str());
        return 1;
    }
    Say("Scenario finished: " + std::to_string(scenario.Screenshots()) + " screenshots.");
    return 0;
}

}  // namespace

bool DisplayPresent() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && *driver)
        return std::string(driver) != "dummy" && std::string(driver) != "offscreen";
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int Play(const PlayOptions& options) {
    std::unique_ptr<ScenarioPlayer> scenario;
    if (int status = LoadScenario(options, scenario)) return status;
    std::unique_ptr<engine::Renderer> renderer = OpenRenderer(options);
    if (!renderer) return 1;
    if (options.skipIntro) IOController::JustLoggedIn = false;

    engine::Engine eng;
    engine::Input::Attach();
    engine::Subscription stopOnSignal = QuitOnStopSignal(eng);
    engine::Subscription fullscreenKey = eng.AddHook(engine::FramePhase::BeforeFrame, [&renderer] {
        if (engine::Input::GetKeyDown(engine::Key::F11))
            renderer->SetFullscreen(!renderer->Fullscreen());
    });
    content::RegisterGameScenes();
    if (scenario) scenario->Attach(eng);
    renderer->AttachTo(eng);
    engine::Scenes::Load("LoginScreen");

    RunFrames(eng, *renderer, options);
    renderer->Detach();
    engine::AudioMixer::CloseDevice();
    SayIfStopped();
    return scenario ? ScenarioOutcome(*scenario, options, eng.QuitRequested()) : 0;
}

}  // namespace apps
