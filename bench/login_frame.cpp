// The game's steady login frame (its sky scaled to the frame, its panels nine-sliced, its texts),
// offscreen at 1280 x 720, against one plain copy of an opaque texture of the frame's size: the
// least any frame that covers the picture costs. In a program of its own, as the frame needs the
// process's one engine.
#include <SDL.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Harness.h"
#include "content/GameScenes.h"
#include "engine/core/Core.h"
#include "engine/render/Renderer.h"
#include "engine/store/DataFolders.h"
#include "engine/store/Settings.h"
#include "service/WebService.h"
#include "storage/IOController.h"

namespace {

constexpr int FW = 1280, FH = 720;

// A steady login-screen frame (input, hooks, routines and drawing), offscreen at FW x FH, against
// the reference service in this process.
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
        auto renderer = engine::Renderer::CreateOffscreen(FW, FH);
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
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, FW, FH, 32, SDL_PIXELFORMAT_BGRA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, FW, FH);
    std::vector<std::uint32_t> pixels(std::size_t(FW) * FH);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    SDL_UpdateTexture(t, nullptr, pixels.data(), FW * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        SDL_RenderCopy(r, t, nullptr, nullptr);
        SDL_RenderFlush(r);
    }
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

BENCHMARK(BM_LoginFrame)->Repetitions(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpaqueFrameCopy)->Repetitions(7)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    auto best = RunAndTakeBest(argc, argv, "login_frame", BestOfRepetitions::Clock::Cpu,
                               {"BM_LoginFrame", "BM_OpaqueFrameCopy"});
    if (!best) return 1;
    auto [login, blit] = *best;
    PrintFigure("login-frame-over-blit", login / blit, 2, "ratio", "<= 3");
    PrintFigure("login-frame-step-us", login, 1, "us", "none");
    return 0;
}
