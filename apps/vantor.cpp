// The Vantor client. With no service address in the settings it starts the reference service on
// loopback as a child process and stops it when it exits. Where there is a display it opens a
// window on the login screen; --headless draws the same game offscreen, and --script plays a
// scenario in either. With neither a display nor a script it tours the account flow headless.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "apps/CommandLine.h"
#include "apps/Scenario.h"
#include "content/GameScenes.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Core.h"
#include "engine/input/Input.h"
#include "engine/net/EmbeddedService.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/store/DataFolders.h"
#include "engine/store/Settings.h"
#include "engine/widgets/Label.h"
#include "scene/FixResolution.h"
#include "scene/SceneController.h"
#include "screens/NewPlayerMenuController.h"
#include "storage/IOController.h"
#include "storage/LocalPlayController.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/PlayerModel.h"

namespace {

std::atomic<bool> g_stopSignal{false};

extern "C" void OnStopSignal(int) {
    g_stopSignal = true;
}

void Say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// Goes through the account flow with the client's own operations, saying what happens: the
// version check, a guest login, a registration, a login, the local player files, a high score
// and its list.
class HeadlessTour : public engine::Component {
public:
    bool Succeeded = false;

    void OnStart() override {
        _Status = engine::SceneObject::Create("Status")->AddComponent<engine::Label>();
        _Names = engine::SceneObject::Create("Names")->AddComponent<engine::Label>();
        _Scores = engine::SceneObject::Create("Scores")->AddComponent<engine::Label>();
        StartRoutine(Tour());
    }

private:
    // Holds once `done` holds or `seconds` of real time have passed. Named before it is awaited:
    // g++ 12 may destroy a non-trivial temporary inside a co_await twice.
    static engine::Until Within(std::function<bool()> done, double seconds = 15) {
        double end = engine::Time::RealTime() + seconds;
        return engine::Until(
            [done = std::move(done), end] { return done() || engine::Time::RealTime() >= end; });
    }

    std::string StatusKey() const {
        return _Status && !_Status->Key().empty() ? " (" + _Status->Key() + ")" : "";
    }

    engine::Routine Tour() {
        auto* web = WebserviceController::Instance();
        web->InsertIpAndSetOnlineStatusToTrue(_Status);
        // A failure (a refused port, a bad address, an untrusted certificate) shows on the status
        // label as soon as it is known, and ends the wait there.
        engine::Until online =
            Within([this] { return IOController::Online || !StatusKey().empty(); });
        co_await online;
        if (!Report("Version check", IOController::Online)) co_return Finish();

        web->ValidatePlayer("guest", "", _Status);
        Report("Guest login", SceneController::PlayerIsValidated);
        Say("  playing as \"" + IOController::PlayerModel->PlayerName +
            "\"; the service heard of machine \"" + Vantor::PlayerModel::MachineName() + "\"");
        SceneController::PlayerIsValidated = false;
        IOController::PlayerModel.reset();

        // A new name each run, so a second run in the same data folder registers afresh.
        std::string name = "Pilot" + std::to_string(engine::Random::Range(1000, 9999));
        std::string password = "tour-" + std::to_string(engine::Random::Range(100000, 999999));
        NewPlayerMenuController::Validating = true;
        web->InsertPlayer(name + "@example.org", name, password, _Status);
        engine::Until registered = Within(
            [] { return IOController::PlayerModel || !NewPlayerMenuController::Validating; });
        co_await registered;
        if (!Report("Registration of " + name, IOController::PlayerModel != nullptr))
            co_return Finish();
        Say("  player id " + IOController::PlayerModel->PlayerId.ToString() + ", " +
            std::to_string(IOController::PlayerModel->PreviousEvents.size()) + " events passed");

        IOController::PlayerModel.reset();
        SceneController::PlayerIsLoading = true;
        web->ValidatePlayer(name, password, _Status);
        engine::Until loggedIn = Within(
            [] { return SceneController::PlayerIsValidated || !SceneController::PlayerIsLoading; });
        co_await loggedIn;
        if (!Report("Login of " + name, SceneController::PlayerIsValidated)) co_return Finish();
        SceneController::PlayerIsLoading = false;
        Say("  session token of " + std::to_string(IOController::PlayerModel->SessionToken.size()) +
            " characters");

        try {
            IOController::SetPlayerPasswordLocal(password);
            for (auto kind :
                 {Enumerations::SpaceObjectType::Falcon9, Enumerations::SpaceObjectType::Astronaut})
                Vantor::LocalPlayController::AddSaveLocal(SpaceObject(kind));
            auto saved = IOController::LoadSpaceObjectsLocal();
            Say("Local files: " + std::to_string(saved.size()) +
                " space objects and the password check in " + IOController::_Path +
                (IOController::LocalPlayerPasswordCorrect("", password) ? " ok" : " wrong"));
        } catch (const std::exception& e) {
            Say(std::string("Local files: ") + e.what());
            co_return Finish();
        }

        std::string score = std::to_string(engine::Random::Range(100, 5000));
        web->InsertHighScoreOriginal("Asteroids", score);
        auto* running = &web->GetQueriesRunning();
        auto sent = [running] {
            return std::find(running->begin(), running->end(), "InsertHighscore") == running->end();
        };
        engine::Until scoreSent = Within(sent);
        co_await scoreSent;
        if (!Report("High score " + score + " in Asteroids", sent())) co_return Finish();

        web->GetHighScores("Asteroids", _Names, _Scores, false);
        engine::Until listed = Within([this] { return _Names && !_Names->Text().empty(); });
        co_await listed;
        if (!Report("Highest scores in Asteroids", _Names && !_Names->Text().empty()))
            co_return Finish();
        std::string names = _Names->Text() + "\n", scores = _Scores->Text() + "\n";
        for (int rank = 1; !names.empty() && !scores.empty(); ++rank) {
            auto n = names.find('\n'), c = scores.find('\n');
            Say("  " + std::to_string(rank) + ". " + names.substr(0, n) + " " +
                scores.substr(0, c));
            names.erase(0, n + 1);
            scores.erase(0, c + 1);
        }
        Succeeded = true;
        Finish();
    }

    bool Report(const std::string& what, bool ok) const {
        Say(what + (ok ? ": ok" : ": failed" + StatusKey()));
        return ok;
    }

    static void Finish() { engine::Engine::Current().Quit(); }

    engine::Ref<engine::Label> _Status, _Names, _Scores;
};

const char* const HELP_FOOTER = R"(Front ends:
  vantor                 a window on the login screen where there is a display (DISPLAY or
                         WAYLAND_DISPLAY); F11 toggles full screen, closing the window quits.
                         Without a display: a note on how to get a window, then a headless tour
                         of the account flow with a short report.
  vantor --headless      the same game drawn offscreen (1280 x 720, or --width and --height),
                         no display needed
  vantor [--headless] --script FILE
                         plays the scenario in FILE, in the window or headless

Scenario scripts (one step per line; blank lines and lines starting with # are skipped):
  click NAME             press and release the left button over the shown object NAME
                         (MENU/NAME: the object NAME below the shown object MENU)
  hover NAME             move the mouse over the shown object NAME
  type TEXT              type the rest of the line (UTF-8)
  key KEY [KEY...]       tap keys, one a frame: Tab, Return, Escape, Backspace, A, Alpha1, F11
  wait N frames          let N frames pass (a whole N up to 1000000000)
  wait N s               let N seconds pass (N up to 1000000)
  wait scene NAME        until NAME is the active scene (LoginScreen, PasswordSelect, Arena)
  wait text NAME TEXT    until the label NAME shows TEXT (the rest of the line)
  wait shown NAME        until the object NAME is shown
  wait hidden NAME       until no object NAME is shown
  wait quit              until the game quits (the last step)
  screenshot FILE        write the frame as PNG (a relative FILE is in the --screenshots
                         folder, by default the current one)
  timeout SECONDS        how long each later wait, timed ones too, may take before the
                         scenario fails (default 30)
  quit                   end the run (the run also ends after the last step)
  A step that can't be done fails the scenario: its line and why go to standard error.
  With --seed N the game's random numbers repeat from run to run, so a script can type the
  mini-game's answers.

Environment:
  VANTOR_DATA_DIR        one folder for the data, the preferences and the settings (as --data-dir)
  VANTOR_SERVICE_URL     web service address; unset and not in settings.toml: the client starts
                         the reference service on loopback
  VANTOR_CA_FILE         CA bundle to trust for HTTPS (default: the system's)
  VANTOR_FTP_SERVER, VANTOR_ADDRESS_ECHO_URL, VANTOR_GEOCODING_URL, VANTOR_STORE_PAGE_URL,
  VANTOR_DEFAULT_PASSWORD_DIGEST
                         the other settings, over the values in settings.toml
  VANTOR_SERVICE_EXE     the reference service to start (default: vantor-service beside vantor)
  VANTOR_CONTENT_DIR     the game data (default: the content folder installed with vantor)
  VANTOR_LOG_LEVEL       as --log-level
  VANTOR_LOG_QUIET=1     no log lines on standard error
  VANTOR_RANDOM_SEED     as --seed
  XDG_CONFIG_HOME, XDG_DATA_HOME, HOME
                         where the folders below are

Files:
  $XDG_CONFIG_HOME/vantor/settings.toml     service address and the other settings (a file with
                                            an error stops the client)
  $XDG_CONFIG_HOME/vantor/preferences.toml  the player's choices
  $XDG_DATA_HOME/vantor/                    player folders, installation.secret, and service/
                                            (the embedded service's database, certificates, log)
  Without XDG_CONFIG_HOME and XDG_DATA_HOME: ~/.config and ~/.local/share; with --data-dir or
  VANTOR_DATA_DIR, all of them in that folder.

Exit status: 0 the game was quit, the scenario or the tour finished; 1 the scenario failed, the
tour did not finish or nothing could be drawn; 2 a usage error or settings it can't run with.)";

bool DisplayPresent() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && *driver)
        return std::string(driver) != "dummy" && std::string(driver) != "offscreen";
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

struct PlayOptions {
    bool headless = false;
    bool skipIntro = false;
    double seconds = -1;
    long frames = -1;
    std::string script;
    std::string screenshots;
    int width = 1280, height = 720;
};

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

// Plays the game (and the scenario, when there is one) in a window or offscreen.
int Play(const PlayOptions& options) {
    std::unique_ptr<apps::ScenarioPlayer> scenario;
    if (!options.script.empty()) {
        std::ifstream in(options.script, std::ios::binary);
        std::error_code ec;
        // A folder opens as an empty file: it is no scenario, as a missing file is none.
        if (!in || !std::filesystem::is_regular_file(options.script, ec)) {
            std::fprintf(stderr, "vantor: can't read the scenario %s\n", options.script.c_str());
            return apps::USAGE_ERROR;
        }
        std::stringstream text;
        text << in.rdbuf();
        try {
            scenario = std::make_unique<apps::ScenarioPlayer>(
                apps::ParseScenario(text.str()),
                options.screenshots.empty() ? std::filesystem::current_path()
                                            : std::filesystem::absolute(options.screenshots),
                Say);
        } catch (const apps::ScenarioError& e) {
            std::fprintf(stderr, "vantor: %s: %s\n", options.script.c_str(), e.what());
            return apps::USAGE_ERROR;
        }
    }

    std::unique_ptr<engine::Renderer> renderer =
        options.headless ? engine::Renderer::CreateOffscreen(options.width, options.height)
                         : engine::Renderer::CreateWindow("Vantor", options.width, options.height);
    if (!renderer) {
        std::fprintf(stderr, "vantor: nothing can be drawn (see the log above)\n");
        return 1;
    }
    content::ApplyControlStyle(*renderer);
    // A window is played by a person: sound goes to the device (SDL's dummy one where there is no
    // sound card). Headless runs keep mixing in the frame loop, so they stay the same everywhere.
    if (!options.headless) engine::AudioMixer::OpenDevice();
    if (options.skipIntro) IOController::JustLoggedIn = false;

    engine::Engine eng;
    engine::Input::Attach();
    engine::Subscription stopOnSignal = eng.AddHook(engine::FramePhase::AfterFrame, [&eng] {
        if (g_stopSignal) eng.Quit();
    });
    engine::Subscription fullscreenKey = eng.AddHook(engine::FramePhase::BeforeFrame, [&renderer] {
        if (engine::Input::GetKeyDown(engine::Key::F11))
            renderer->SetFullscreen(!renderer->Fullscreen());
    });
    content::RegisterGameScenes();
    if (scenario) scenario->Attach(eng);
    renderer->AttachTo(eng);
    engine::Scenes::Load("LoginScreen");

    Pacer pacer(renderer->VSync());
    auto sizeChanges = renderer->SizeChanges();
    const auto start = std::chrono::steady_clock::now();
    for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        float dt = pacer.Next();
        if (!renderer->RunFrame(eng, dt)) {
            // A closed window quits the way the game's own quit does.
            if (!eng.QuitRequested())
                if (auto* scene = SceneController::OfMainCamera()) scene->QuitGame();
            break;
        }
        // A new window size (the player's or full screen's) keeps the picture's aspect ratio.
        if (renderer->SizeChanges() != sizeChanges) {
            sizeChanges = renderer->SizeChanges();
            // Narrowing works from the whole screen: each camera starts over from it.
            for (auto* camera : engine::Camera::All()) {
                if (camera == FixResolution::_BackgroundCamera.Get()) continue;
                camera->Viewport = {0, 0, 1, 1};
                FixResolution::SetCamera(camera);
            }
        }
        if (options.seconds >= 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                options.seconds)
            break;
    }
    renderer->Detach();
    engine::AudioMixer::CloseDevice();
    if (g_stopSignal) Say("Stopped by a signal.");
    if (!scenario) return 0;
    if (eng.QuitRequested()) scenario->GameQuit();
    if (scenario->Failed()) {
        std::fprintf(stderr, "vantor: scenario %s failed at %s\n", options.script.c_str(),
                     scenario->Failure().c_str());
        return 1;
    }
    if (!scenario->Finished()) {
        std::fprintf(stderr, "vantor: scenario %s did not finish\n", options.script.c_str());
        return 1;
    }
    Say("Scenario finished: " + std::to_string(scenario->Screenshots()) + " screenshots.");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Vantor client"};
    std::string dataDir;
    double seconds = -1;
    PlayOptions play;
    bool tour = false;
    app.add_option("--data-dir", dataDir,
                   "Keep the data, the preferences and the settings in this folder");
    app.add_option("--seconds", seconds,
                   "Stop after this many seconds of real time (the tour: 60 unless given)");
    app.add_flag("--headless", play.headless, "Draw offscreen; no window, no display needed");
    app.add_option("--script", play.script, "Play the scenario in this file (see below)");
    app.add_option("--screenshots", play.screenshots,
                   "The folder for a scenario's screenshots (default: the current folder)");
    app.add_option("--frames", play.frames, "Stop after this many frames");
    app.add_option("--width", play.width, "Width of the window or the offscreen frame (1280)")
        ->check(CLI::Range(160, 7680));
    app.add_option("--height", play.height, "Height of the window or the offscreen frame (720)")
        ->check(CLI::Range(90, 4320));
    app.add_flag("--skip-intro", play.skipIntro,
                 "Start at the login menu as if the intro movie had been seen");
    app.add_flag("--tour", tour, "The headless tour of the account flow, even with a display");
    std::uint32_t seed = 0;
    auto* seedOption =
        app.add_option("--seed", seed,
                       "Seed the game's random numbers (the mini-game's questions), so a run "
                       "repeats")
            ->envname("VANTOR_RANDOM_SEED");
    apps::AddCommonOptions(app, "vantor");
    app.footer(HELP_FOOTER);
    if (auto status = apps::Parse(app, argc, argv)) return *status;
    if (seedOption->count() > 0) engine::Random::Seed(seed);
    if (!dataDir.empty()) engine::DataFolders::SetOverride(std::filesystem::absolute(dataDir));
    try {
        // Made private now, and refused if others may write in them: the settings read next
        // say which service gets the player's password.
        engine::DataFolders::Ensure(engine::DataFolders::DataDir());
        engine::DataFolders::Ensure(engine::DataFolders::ConfigDir());
    } catch (const engine::DataFolderError& e) {
        std::fprintf(stderr, "vantor: %s\n", e.what());
        return apps::USAGE_ERROR;
    }
    // A broken settings file may have lost the service address: starting the embedded service
    // instead would talk to a service the user did not choose. The error itself is logged.
    engine::Settings::Load();
    if (engine::Settings::FileProblem()) {
        std::fprintf(stderr, "vantor: not started: mend or move away %s\n",
                     engine::Settings::File().c_str());
        return apps::USAGE_ERROR;
    }
    if (auto problem = engine::ServiceAddressProblem(engine::Settings::Current())) {
        std::fprintf(stderr, "vantor: not started: %s\n", problem->c_str());
        return apps::USAGE_ERROR;
    }

    // Ctrl-C and SIGTERM end the frame loop, so the service is stopped on the way out.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<engine::net::EmbeddedService> embedded;
    auto serviceDir = engine::DataFolders::DataDir() / "service";
    try {
        embedded = engine::net::EmbeddedService::StartIfNoServiceSet(serviceDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantor: %s\n", e.what());
        return 1;
    }
    Say("Data folder: " + engine::DataFolders::DataDir().string());
    if (embedded) {
        Say("Embedded service: " + embedded->BaseUrl() + " (pid " +
            std::to_string(embedded->Pid()) + ")");
        Say("  database " + (serviceDir / "vantor.db").string());
        Say("  trusted CA " + embedded->CaFile().string());
        Say("  log " + embedded->LogFile().string());
    } else {
        Say("Service: " + engine::Settings::Current().ServiceBaseUrl);
    }

    play.seconds = seconds;
    bool window = !play.headless && !tour && DisplayPresent();
    if (!tour && (play.headless || window || !play.script.empty())) {
        if (!play.headless && !window) {
            Say("No display: playing headless (set DISPLAY, or run under xvfb-run, for a window).");
            play.headless = true;
        }
        int status = Play(play);
        if (embedded) {
            embedded->Stop();
            Say("Embedded service stopped.");
        }
        return status;
    }
    if (!tour)
        Say("No display, so no window: run where DISPLAY or WAYLAND_DISPLAY is set (or under "
            "xvfb-run) to play, or see --help for --headless and --script. The account flow, "
            "headless:");
    if (seconds < 0) seconds = 60;

    int result = 1;
    {
        engine::Engine eng;
        engine::Subscription stopOnSignal = eng.AddHook(engine::FramePhase::AfterFrame, [&eng] {
            if (g_stopSignal) eng.Quit();
        });
        HeadlessTour* tour = nullptr;
        engine::Scenes::Register("LoginScreen", [&tour] {
            auto* camera = engine::SceneObject::Create("Main Camera");
            camera->AddComponent<SceneController>();
            camera->AddComponent<WebserviceController>();
            tour = camera->AddComponent<HeadlessTour>();
        });
        engine::Scenes::Load("LoginScreen");
        eng.Run(seconds);
        if (g_stopSignal) Say("Stopped by a signal.");
        result = tour && tour->Succeeded ? 0 : 1;
    }
    if (embedded) {
        embedded->Stop();
        Say("Embedded service stopped.");
    }
    Say(result == 0 ? "Tour finished." : "Tour did not finish.");
    return result;
}
