// Texts that change every frame: 50 labels given new texts each frame, drawn by our renderer
// (laid out, cached, the oldest texts dropped past the cache's bound), against the same texts laid
// out with SDL2_ttf, uploaded and drawn directly, on the same kind of offscreen frame; and how much
// resident memory a long run of such frames adds.
#include <SDL.h>
#include <SDL_ttf.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/widgets/Label.h"

namespace {

constexpr int FW = 1280, FH = 720, LABELS = 50, SIZE = 24;
constexpr float LABEL_W = 300, LABEL_H = 40;

engine::Rect Place(int i) {
    return {20.0f + (i % 4) * 310, 20.0f + (i / 4) * 52, LABEL_W, LABEL_H};
}

// A new text for each label each frame, as a score board or a timer shows them.
std::string TextFor(std::uint64_t frame, int i) {
    return "Score " + std::to_string(frame * LABELS + std::uint64_t(i));
}

struct Ours {
    std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(FW, FH);
    std::vector<engine::Label*> labels;
    std::uint64_t frame = 0;
    Ours() {
        engine::Scenes::Register("Churn", [this] {
            auto* cam = engine::SceneObject::Create("Main Camera")->AddComponent<engine::Camera>();
            cam->Background = {0.1f, 0.12f, 0.18f, 1};
            for (int i = 0; i < LABELS; ++i) {
                auto* l = engine::SceneObject::Create("L")->AddComponent<engine::Label>(Place(i));
                l->SetFontSize(SIZE);
                labels.push_back(l);
            }
        });
        engine::Scenes::Load("Churn");
        Frame();
    }
    void Frame() {
        ++frame;
        for (int i = 0; i < LABELS; ++i) labels[i]->SetText(TextFor(frame, i));
        renderer->Render();
    }
};

struct Raw {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, FW, FH, 32, SDL_PIXELFORMAT_BGRA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    TTF_Font* font = nullptr;
    std::vector<SDL_Texture*> drawn;
    std::uint64_t frame = 0;
    Raw() {
        TTF_Init();
        font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", SIZE);
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    }
    ~Raw() {
        TTF_CloseFont(font);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(surface);
        TTF_Quit();
    }
    void Frame() {
        ++frame;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 25, 31, 46, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < LABELS; ++i) {
            engine::Rect p = Place(i);
            SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, TextFor(frame, i).c_str(),
                                                            {255, 255, 255, 255}, Uint32(LABEL_W));
            SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_FRect d{p.x, p.y + (p.height - s->h) / 2, float(s->w), float(s->h)};
            SDL_FreeSurface(s);
            SDL_RenderCopyF(r, t, nullptr, &d);
            drawn.push_back(t);
        }
        SDL_RenderFlush(r);
        for (auto* t : drawn) SDL_DestroyTexture(t);
        drawn.clear();
    }
};

Ours& TheOurs() {
    static Ours o;
    return o;
}
Raw& TheRaw() {
    static Raw r;
    return r;
}

void BM_OurChurnFrame(benchmark::State& state) {
    auto& o = TheOurs();
    for (auto _ : state) o.Frame();
    if (o.renderer->Stats().textRenders != LABELS) state.SkipWithError("texts not laid out anew");
}

void BM_RawTtfFrame(benchmark::State& state) {
    auto& r = TheRaw();
    for (auto _ : state) r.Frame();
}

BENCHMARK(BM_OurChurnFrame)->Repetitions(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawTtfFrame)->Repetitions(7)->Unit(benchmark::kMicrosecond);

// Resident memory added by 3,000 frames of churn (150,000 texts) after the first one, the
// text cache's own fill included.
double ChurnGrowthMb() {
    auto& o = TheOurs();
    double before = bench_support::ResidentMb(getpid());
    for (int i = 0; i < 3000; ++i) o.Frame();
    return bench_support::ResidentMb(getpid()) - before;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    // The growth first: the cache starts empty, as in a new run of the game.
    double growth = ChurnGrowthMb();
    auto best = RunAndTakeBest(argc, argv, "text", BestOfRepetitions::Clock::Cpu,
                               {"BM_OurChurnFrame", "BM_RawTtfFrame"});
    if (!best) return 1;
    auto [ours, raw] = *best;
    PrintFigure("text-churn-ratio", ours / raw, 2, "ratio", "<= 1.3");
    PrintFigure("text-churn-rss-mb", growth, 1, "MB", "<= 16");
    return 0;
}
