// The Vantor client. With no service address in the settings it starts the reference service on
// loopback as a child process and stops it when it exits. Where there is a display it opens a
// window on the login screen; --headless draws the same game offscreen, and --script plays a
// scenario in either. With neither a display nor a script it tours the account flow headless.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "apps/ClientCommandLine.h"
#include "apps/ClientConsole.h"
#include "apps/CommandLine.h"
#include "apps/HeadlessTour.h"
#include "apps/ServiceGuard.h"
#include "apps/WindowLoop.h"
#include "engine/core/Memory.h"
#include "engine/core/Random.h"
#include "engine/store/DataFolders.h"
#include "engine/store/Settings.h"

namespace {

// The data folders and the settings the run will use; the usage error, said on standard error,
// when it can't run with them.
std::optional<int> UseFoldersAndSettings(const std::string& dataDir) {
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
    return std::nullopt;
}

// The run's service, said where it is; none (the reason on standard error) when it can't start.
std::unique_ptr<apps::ServiceGuard> StartService() {
    std::unique_ptr<apps::ServiceGuard> service;
    try {
        service = std::make_unique<apps::ServiceGuard>(engine::DataFolders::DataDir() / "service");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantor: %s\n", e.what());
        return nullptr;
    }
    apps::Say("Data folder: " + engine::DataFolders::DataDir().string());
    service->SayWhere();
    return service;
}

// Whether to play rather than tour: headless, a script, or a display to open a window on (and
// no --tour). Without a display the game is played headless, with a note.
bool ChoosePlay(apps::ClientCommandLine& command) {
    auto& play = command.play;
    bool window = !play.headless && !command.tour && apps::DisplayPresent();
    if (command.tour || !(play.headless || window || !play.script.empty())) return false;
    if (!play.headless && !window) {
        apps::Say(
            "No display: playing headless (set DISPLAY, or run under xvfb-run, for a window).");
        play.headless = true;
    }
    return true;
}

int Tour(const apps::ClientCommandLine& command, apps::ServiceGuard& service, bool throwAway) {
    if (!command.tour)
        apps::Say(
            "No display, so no window: run where DISPLAY or WAYLAND_DISPLAY is set (or under "
            "xvfb-run) to play, or see --help for --headless and --script. The account flow, "
            "headless:");
    apps::TourPlace place;
    place.DataDir = engine::DataFolders::DataDir();
    place.DataThrownAway = throwAway;
    place.ServiceUrl = engine::Settings::Current().ServiceBaseUrl;
    place.ServiceThrownAway = throwAway && service.Embedded();
    bool finished = apps::RunHeadlessTour(command.seconds < 0 ? 60 : command.seconds, place);
    service.Stop();
    apps::Say(finished ? "Tour finished." : "Tour did not finish.");
    return finished ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    engine::KeepFreedMemoryShort();
    apps::ClientCommandLine command;
    if (auto status = apps::ParseClientCommandLine(argc, argv, command)) return *status;
    if (command.seed) engine::Random::Seed(*command.seed);
    bool play = ChoosePlay(command);
    // The tour registers a player and posts a score: unless the user named a data folder, in
    // one of its own that goes when it ends, so nothing made up is left in the user's game.
    std::unique_ptr<apps::TourDataFolder> scratch;
    const char* namedDir = std::getenv("VANTOR_DATA_DIR");
    if (!play && command.dataDir.empty() && !(namedDir && *namedDir)) {
        try {
            scratch = std::make_unique<apps::TourDataFolder>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vantor: %s\n", e.what());
            return 1;
        }
        command.dataDir = scratch->Path().string();
    }
    if (auto status = UseFoldersAndSettings(command.dataDir)) return *status;
    // Ctrl-C and SIGTERM end the frame loop, so the service is stopped on the way out.
    apps::InstallStopSignals();
    auto service = StartService();
    if (!service) return 1;
    if (!play) return Tour(command, *service, scratch != nullptr);
    int status = apps::Play(command.play);
    service->Stop();
    return status;
}
