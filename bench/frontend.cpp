// The front ends: how fast the client reaches its first drawn login frame from exec (the
// embedded service already running), in wall time and in CPU time, the latter against a bare
// program that links the same libraries and draws one offscreen frame; a steady login-screen
// frame offscreen at 1280 x 720, also against one plain copy of an opaque texture of the frame's
// size (the least any frame that covers the picture costs); and the peak resident size of a
// headless run through the whole account flow.
#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Harness.h"
#include "content/GameScenes.h"
#include "engine/core/Core.h"
#include "engine/net/EmbeddedService.h"
#include "engine/render/Renderer.h"
#include "engine/store/DataFolders.h"
#include "engine/store/Settings.h"
#include "scene/SceneController.h"
#include "service/WebService.h"
#include "storage/IOController.h"

extern char** environ;

namespace {

struct ChildRun {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time
    long maxRssKb = 0;
    int status = -1;
};

// Runs the program to its end with `extraEnv` over this process's environment.
ChildRun Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &files, nullptr, args.data(), envp.data()) != 0) return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKb = usage.ru_maxrss;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&files);
    return run;
}

// A steady login-screen frame: input, hooks, routines and drawing, offscreen at 1280 x 720,
// against the reference service in this process.
void BM_LoginFrame(benchmark::State& state) {
    testing_support::TempDir dir;
    engine::DataFolders::SetOverride(dir.Path());
    service::ServiceConfig config;
    config.DataDir = dir.Path() / "service";
    config.Argon2 = {1024, 1, 1};
    service::WebService live(config);
    int port = live.Start();
    auto settings = engine::Settings::Defaults();
    settings.ServiceBaseUrl = "https://127.0.0.1:" + std::to_string(port);
    settings.CaFile = live.CaFile().string();
    engine::Settings::Set(settings);
    {
        engine::Engine eng;
        auto renderer = engine::Renderer::CreateOffscreen(1280, 720);
        content::ApplyControlStyle(*renderer);
        renderer->AttachTo(eng);
        content::RegisterGameScenes();
        IOController::JustLoggedIn = false;
        engine::Scenes::Load("LoginScreen");
        for (int i = 0; i < 240; ++i) eng.Step(1.0f / 60);  // fade-in and the version check
        for (auto _ : state) eng.Step(1.0f / 60);
        renderer->Detach();
    }
    live.Stop();
    engine::Settings::Set(engine::Settings::Defaults());
}
// One copy of an opaque texture as large as the frame, in the frame's own format.
void BM_OpaqueFrameCopy(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_BGRA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, 1280, 720);
    std::vector<std::uint32_t> pixels(std::size_t(1280) * 720);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    SDL_UpdateTexture(t, nullptr, pixels.data(), 1280 * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        SDL_RenderCopy(r, t, nullptr, nullptr);
        SDL_RenderFlush(r);
    }
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

BENCHMARK(BM_LoginFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3)->MinTime(0.3);
BENCHMARK(BM_OpaqueFrameCopy)->Unit(benchmark::kMicrosecond)->Repetitions(3)->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    BestOfRepetitions collector(BestOfRepetitions::Clock::Real);
    RunInterleaved(argc, argv, collector);
    double frame = collector.Best("BM_LoginFrame");
    double blit = collector.Best("BM_OpaqueFrameCopy");

    auto here = std::filesystem::canonical("/proc/self/exe").parent_path();
    std::string client = (here.parent_path() / "apps" / "vantor").string();
    testing_support::TempDir dir;
    std::unique_ptr<engine::net::EmbeddedService> service;
    try {
        engine::net::EmbeddedService::Options options;
        options.Executable = here.parent_path() / "apps" / "vantor-service";
        options.DataDir = dir.Path() / "service";
        service = engine::net::EmbeddedService::Start(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frontend: no service: %s\n", e.what());
        return 1;
    }
    std::vector<std::string> env = {"VANTOR_SERVICE_URL=" + service->BaseUrl(),
                                    "VANTOR_CA_FILE=" + service->CaFile().string(),
                                    "VANTOR_LOG_QUIET=1"};
    // Exec to the first drawn login frame (and the run's end right after it), best of seven,
    // the baseline's runs taking turns with the client's.
    double cold = 1e9, bare = 1e9, coldCpu = 1e9, bareCpu = 1e9;
    bool ok = true;
    for (int i = 0; i < 7; ++i) {
        auto c = Run({client, "--headless", "--skip-intro", "--frames", "1", "--data-dir",
                      (dir.Path() / "client").string()},
                     env);
        auto b = Run({FIRST_FRAME_BASELINE}, {});
        ok = ok && c.status == 0 && b.status == 0;
        cold = std::min(cold, c.seconds);
        bare = std::min(bare, b.seconds);
        coldCpu = std::min(coldCpu, c.cpuSeconds);
        bareCpu = std::min(bareCpu, b.cpuSeconds);
    }
    auto flow = Run({client, "--headless", "--script", ACCOUNT_FLOW_SCENARIO, "--data-dir",
                     (dir.Path() / "flow").string(), "--screenshots", dir.Path().string()},
                    {"VANTOR_LOG_QUIET=1"});
    service->Stop();
    if (!ok || flow.status != 0) {
        std::fprintf(stderr, "frontend: a run failed (account flow exit %d)\n", flow.status);
        return 1;
    }
    if (!AllRan("frontend", {frame, blit, cold, bare, coldCpu, bareCpu})) return 1;
    PrintFigure("cold-start-ms", cold * 1000, 1, "ms", "<= 150");
    // CPU rather than wall time: waiting on the disk or the scheduler is no work of the client's.
    PrintFigure("cold-start-cpu-ms", coldCpu * 1000, 1, "ms", "none");
    PrintFigure("cold-start-ratio", coldCpu / bareCpu, 2, "ratio", "<= 1.5");
    PrintFigure("login-frame-us", frame, 1, "us", "none");
    PrintFigure("login-frame-over-blit", frame / blit, 2, "ratio", "<= 3");
    PrintFigure("peak-rss-mb", flow.maxRssKb / 1024.0, 1, "MB", "<= 80");
    return 0;
}
