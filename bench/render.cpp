// Drawing a frame: a 60-widget menu (20 nine-sliced buttons, 10 icons, 10 plain panels, 20
// labels) drawn by our renderer, against the same primitives drawn with raw SDL2 calls from
// textures made beforehand, on the same kind of offscreen frame.
#include <SDL.h>
#include <SDL_ttf.h>

#include "BenchSupport.h"
#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Images.h"
#include "engine/render/Renderer.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Sprite.h"

namespace {

constexpr int FW = 1280, FH = 720;
// Shared by the camera in Ours and the clear in Raw::Frame, so that both sides start from the same
// background.
const engine::Color BACK{0.1f, 0.12f, 0.18f, 1};

// Red rises with the column and green with the row, while the seed sets blue. Every pixel whose x
// + y is a multiple of 7 is half transparent, so the image cannot be drawn as an opaque one. With
// n = 32 the last column gets 31 * 255 / 32 = 247.
engine::Image Pattern(int n, std::uint8_t seed) {
    engine::Image img(n, n, engine::PixelFormat::Rgba8);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            std::uint8_t* p = img.Row(y) + x * 4;
            p[0] = std::uint8_t(x * 255 / n);
            p[1] = std::uint8_t(y * 255 / n);
            p[2] = seed;
            p[3] = (x + y) % 7 ? 255 : 128;
        }
    return img;
}

// The description both sides draw from. It is filled by position in braces, so the order of the
// fields matters; only Text entries carry a text.
struct Widget {
    enum { Button, Icon, Plain, Text } kind;
    engine::Rect r;
    engine::Color c;
    std::string text;
};

// The order of the list is the order in which Raw::Frame paints. It matters where widgets overlap:
// the icons at y 600 lie over the last row of buttons, which spans 560 to 670, and the labels come
// last, on top of both.
std::vector<Widget> Menu() {
    std::vector<Widget> w;
    // Four columns and five rows. Entry 5 is in column 1 and row 1, at x 340 and y 170, and its
    // label below starts 20 further right and 30 further down, inside the button.
    for (int i = 0; i < 20; ++i)
        w.push_back({Widget::Button,
                     {40.0f + (i % 4) * 300, 40.0f + (i / 4) * 130, 280, 110},
                     {1, 1, 1, 1},
                     ""});
    for (int i = 0; i < 10; ++i)
        w.push_back({Widget::Icon, {60.0f + i * 120, 600, 64, 64}, {1, 1, 1, 0.9f}, ""});
    for (int i = 0; i < 10; ++i)
        w.push_back({Widget::Plain, {20.0f + i * 125, 690, 110, 20}, {0.3f, 0.6f, 0.9f, 0.6f}, ""});
    for (int i = 0; i < 20; ++i)
        w.push_back({Widget::Text,
                     {60.0f + (i % 4) * 300, 70.0f + (i / 4) * 130, 240, 50},
                     {1, 1, 1, 1},
                     "Menu entry " + std::to_string(i + 1)});
    return w;
}

// Turns a channel from 0 to 1 into a byte, rounded to the nearest: 0.6 gives 153. Values outside
// that range would not fit the byte.
Uint8 B(float v) {
    return Uint8(v * 255 + 0.5f);
}

// Members are created in the order declared and destroyed in reverse, so the engine exists before
// the renderer and outlives it.
struct Ours {
    std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(FW, FH);
    Ours() {
        // The same pattern and the same borders of 10 pixels that Raw::Frame cuts by hand. The
        // images are registered before the scene is loaded, as its sprites refer to them by name.
        engine::Images::Register("BenchButton", Pattern(32, 90), {10, 10, 10, 10});
        engine::Images::Register("BenchIcon", Pattern(64, 200));
        engine::Scenes::Register("Menu", [] {
            auto* cam = engine::SceneObject::Create("Main Camera")->AddComponent<engine::Camera>();
            cam->Background = BACK;
            auto* panel = engine::SceneObject::Create("Menu")->AddComponent<engine::Panel>();
            for (auto& w : Menu()) {
                auto* o = engine::SceneObject::Create("W", &panel->Owner());
                if (w.kind == Widget::Text) {
                    auto* l = o->AddComponent<engine::Label>(w.r, w.text);
                    l->SetFontSize(24);
                    l->SetColor(w.c);
                } else {
                    auto* s = o->AddComponent<engine::Sprite>(
                        w.r, w.kind == Widget::Button ? "BenchButton"
                             : w.kind == Widget::Icon ? "BenchIcon"
                                                      : "");
                    s->SetColor(w.c);
                }
            }
        });
        engine::Scenes::Load("Menu");
        renderer->Render();  // caches filled
    }
};

// The renderer's initialiser uses the surface, so the surface must stay declared first.
struct Raw {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, FW, FH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture *button = nullptr, *icon = nullptr;
    std::vector<SDL_Texture*> texts;
    std::vector<SDL_FRect> textRects;
    std::vector<Widget> menu = Menu();

    // RGBA32 names the order of the bytes in memory, which is how Pattern writes them, on any
    // endianness. The rows are uploaded with the image's own stride. Linear scaling matters for
    // the buttons, whose middle parts are stretched.
    SDL_Texture* Make(const engine::Image& img) {
        SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           img.width, img.height);
        SDL_UpdateTexture(t, nullptr, img.pixels.data(), int(img.Stride()));
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    }
    Raw() {
        TTF_Init();
        button = Make(Pattern(32, 90));
        icon = Make(Pattern(64, 200));
        TTF_Font* f = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24);
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        // Makes one texture and one rectangle per label, in menu order. Frame relies on that order
        // to find them again.
        for (auto& w : menu) {
            if (w.kind != Widget::Text) continue;
            SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, w.text.c_str(), {255, 255, 255, 255},
                                                            Uint32(w.r.width));
            texts.push_back(SDL_CreateTextureFromSurface(r, s));
            SDL_SetTextureBlendMode(texts.back(), SDL_BLENDMODE_BLEND);
            // Centres the text vertically in its box and keeps the surface's own size, so that it
            // is copied unscaled. A surface 28 high in the box at y 70, height 50, lands at 70 +
            // 11 = 81.
            textRects.push_back({w.r.x, w.r.y + (w.r.height - s->h) / 2, float(s->w), float(s->h)});
            SDL_FreeSurface(s);
        }
        TTF_CloseFont(f);
    }
    // Textures go before the renderer that owns them, and the renderer before the surface it draws
    // into.
    ~Raw() {
        for (auto* t : texts) SDL_DestroyTexture(t);
        SDL_DestroyTexture(button);
        SDL_DestroyTexture(icon);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(surface);
        TTF_Quit();
    }
    void Frame() {
        // The draw colour and blend mode belong to the renderer and still hold what the last plain
        // panel of the previous frame set, so each frame sets them afresh.
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, B(BACK.r), B(BACK.g), B(BACK.b), 255);
        SDL_RenderClear(r);
        // Counts the labels met so far, not the widgets; it indexes texts and textRects alike.
        std::size_t t = 0;
        for (auto& w : menu) {
            SDL_FRect d{w.r.x, w.r.y, w.r.width, w.r.height};
            switch (w.kind) {
                case Widget::Button: {
                    SDL_SetTextureColorMod(button, 255, 255, 255);
                    SDL_SetTextureAlphaMod(button, 255);
                    // The cuts leave corners of 10 by 10 and a middle of 12. For the first button,
                    // at x 40 and 280 wide, the targets are 40, 50, 310 and 320: the corners keep
                    // their size and the middle stretches from 12 to 260. The texture is square,
                    // so sx serves both axes.
                    const int sx[4] = {0, 10, 22, 32};
                    const float dx[4] = {d.x, d.x + 10, d.x + d.w - 10, d.x + d.w};
                    const float dy[4] = {d.y, d.y + 10, d.y + d.h - 10, d.y + d.h};
                    for (int j = 0; j < 3; ++j)
                        for (int i = 0; i < 3; ++i) {
                            SDL_Rect s{sx[i], sx[j], sx[i + 1] - sx[i], sx[j + 1] - sx[j]};
                            SDL_FRect dd{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                            SDL_RenderCopyF(r, button, &s, &dd);
                        }
                    break;
                }
                case Widget::Icon:
                    SDL_SetTextureColorMod(icon, 255, 255, 255);
                    SDL_SetTextureAlphaMod(icon, B(w.c.a));
                    SDL_RenderCopyF(r, icon, nullptr, &d);
                    break;
                case Widget::Plain:
                    // A filled rectangle follows the renderer's blend mode, not a texture's;
                    // without this the panel's alpha of 0.6 would be ignored.
                    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
                    SDL_SetRenderDrawColor(r, B(w.c.r), B(w.c.g), B(w.c.b), B(w.c.a));
                    SDL_RenderFillRectF(r, &d);
                    break;
                case Widget::Text:
                    SDL_SetTextureColorMod(texts[t], 255, 255, 255);
                    SDL_SetTextureAlphaMod(texts[t], 255);
                    SDL_RenderCopyF(r, texts[t], nullptr, &textRects[t]);
                    ++t;
                    break;
            }
        }
        // SDL may queue the draw calls; flushing makes the pixels get drawn within the measured
        // frame.
        SDL_RenderFlush(r);
    }
};

// Set up on the first call, which the benchmark makes before its timed loop, so building the scene
// is not measured.
Ours& TheOurs() {
    static Ours o;
    return o;
}
Raw& TheRaw() {
    static Raw r;
    return r;
}

void BM_OurFrame(benchmark::State& state) {
    auto& o = TheOurs();
    for (auto _ : state) o.renderer->Render();
    // The comparison holds only if our side also draws from finished texts, as the raw side does;
    // a count other than zero turns the run into an error.
    if (o.renderer->Stats().textRenders != 0) state.SkipWithError("texts laid out again");
}

void BM_RawSdlFrame(benchmark::State& state) {
    auto& r = TheRaw();
    for (auto _ : state) r.Frame();
}

BENCHMARK(BM_OurFrame)->Repetitions(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSdlFrame)->Repetitions(7)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    auto best = RunAndTakeBest(argc, argv, "render", BestOfRepetitions::Clock::Cpu,
                               {"BM_OurFrame", "BM_RawSdlFrame"});
    if (!best) return 1;
    auto [ours, raw] = *best;
    // Ours over raw, so smaller is better: 1.3 allows our renderer 30 percent more than the bare
    // SDL calls.
    PrintFigure("render-frame-ratio", ours / raw, 2, "ratio", "<= 1.3");
    PrintFigure("render-frame-us", ours, 1, "us", "none");
    return 0;
}
