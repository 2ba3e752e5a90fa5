// The renderer's frame: its lifetime, the offscreen target, drawing a frame and reading its
// pixels back. The window is in Window.cpp, its events in WindowEvents.cpp, painting in
// Painter.cpp, the textures in TextureCache.cpp.
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Painter.h"
#include "engine/render/RendererImpl.h"

namespace engine {
namespace {

// Live renderers in the order they were made; Current returns the last, so when the newest goes
// the one before it takes over.
std::vector<Renderer*>& Live() {
    static std::vector<Renderer*> r;
    return r;
}

}  // namespace

Renderer::Renderer(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {
    _impl->textures.Bind(_impl->sdl);
    // A failure here isn't fatal: the renderer still comes up, and the flag records whether
    // SDL_ttf started.
    if (TTF_Init() == 0)
        _impl->ttf = true;
    else
        Log::Error(fmt::format("Text drawing is unavailable: {}", TTF_GetError()));
    Live().push_back(this);
}

Renderer::~Renderer() {
    // Unhooked first, so that no frame can call Render on an object being destroyed.
    Detach();
    auto& l = Live();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

bool Renderer::VideoDriverStarted() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

Renderer* Renderer::Current() {
    return Live().empty() ? nullptr : Live().back();
}

std::unique_ptr<Renderer> Renderer::CreateOffscreen(int width, int height) {
    auto impl = std::make_unique<Impl>();
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                   SDL_PIXELFORMAT_BGRA32);
    if (impl->surface) impl->sdl = SDL_CreateSoftwareRenderer(impl->surface);
    if (!impl->sdl) {
        Log::Error(fmt::format("Offscreen frame couldn't be made: {}", SDL_GetError()));
        return nullptr;
    }
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

int Renderer::Width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_impl->sdl, &w, &h);
    return w;
}

int Renderer::Height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_impl->sdl, &w, &h);
    return h;
}

void Renderer::Resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (_impl->window) {
        SDL_SetWindowSize(_impl->window, width, height);
        return;
    }
    // A software renderer is bound to its surface: a new size needs both anew.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_BGRA32);
    // The new pair is made before the old one is touched: on failure the old frame stays usable at
    // its old size.
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!r) {
        Log::Error(fmt::format("Offscreen frame couldn't be resized: {}", SDL_GetError()));
        if (s) SDL_FreeSurface(s);
        return;
    }
    // Destroying an SDL renderer frees its textures, so the cache moves to the new one first. The
    // old surface goes last, since the old renderer draws into it.
    _impl->textures.Bind(r);
    SDL_DestroyRenderer(_impl->sdl);
    SDL_FreeSurface(_impl->surface);
    _impl->sdl = r;
    _impl->surface = s;
}

void Renderer::SetTextCacheBytes(std::size_t bytes) {
    _impl->textures.SetTextBudget(bytes);
}

void Renderer::ClearCaches() {
    _impl->textures.DropTextures();
}

// One frame in order: PaintCameras only records calls into `ops`, the kept layer then draws them,
// and the counts are taken at the end. Width, height and format are read once, so recording and
// drawing agree on them.
void Renderer::Render() {
    Impl& in = *_impl;
    in.textures.BeginFrame();
    _stats.cameras = 0;
    _stats.drawCalls = 0;
    _stats.textRenders = 0;
    const int w = Width(), h = Height();
    const Uint32 format = in.surface  ? in.surface->format->format
                          : in.window ? SDL_GetWindowPixelFormat(in.window)
                                      : Uint32(SDL_PIXELFORMAT_UNKNOWN);
    // An unknown pixel format turns off the kept picture, though scaled pieces are still prepared
    // whenever the renderer isn't accelerated.
    const bool software = !in.accelerated && format != SDL_PIXELFORMAT_UNKNOWN;
    in.textures.SetFrameFormat(software ? format : Uint32(SDL_PIXELFORMAT_UNKNOWN));
    PaintCameras(in.ops, in.textures, _style, _stats, in.items, w, h, !in.accelerated);
    // On the software renderer what stayed the same is one copy of a kept picture.
    std::size_t kept = in.textures.Layer().Paint(in.sdl, in.ops, w, h, format, software);
    _stats.keptCalls = 0;
    // Clips and clears are skipped because drawCalls doesn't count them either, so the two figures
    // compare. If the kept calls are NoClip, Clear, Clip, FillRect and Copy, `kept` is 5 and
    // keptCalls 2.
    for (std::size_t i = 0; i < kept; ++i)
        if (in.ops[i].kind != DrawOp::Kind::Clip && in.ops[i].kind != DrawOp::Kind::NoClip &&
            in.ops[i].kind != DrawOp::Kind::Clear)
            ++_stats.keptCalls;
    SDL_RenderFlush(in.sdl);
    // The recorded calls hold bare texture pointers, so trimming waits until they are drawn and
    // flushed.
    in.textures.Trim();
    _stats.cachedTexts = int(in.textures.TextCount());
    _stats.cachedTextBytes = in.textures.TextBytes();
}

void Renderer::AttachTo(Engine& engine) {
    // The callback holds a bare `this`, so the connection must not outlive the renderer.
    _hook = engine.AddHook(FramePhase::Render, [this] { Render(); });
}

void Renderer::Detach() {
    _hook.Disconnect();
}

namespace {
// Clamps both edges, not the size, so a part cut off at the left or top shortens the result. In a
// frame 100 wide, x = -10 with width 50 gives 0 to 40, and x = 120 gives width 0.
SDL_Rect Clamped(PixelRect area, int fw, int fh) {
    int x0 = std::clamp(area.x, 0, fw), y0 = std::clamp(area.y, 0, fh);
    int x1 = std::clamp(area.x + area.width, 0, fw), y1 = std::clamp(area.y + area.height, 0, fh);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
}  // namespace

// With a surface, `use` sees the frame's own memory, so the view is valid only during the call; a
// window's frame is read into a temporary copy instead. `use` isn't called when the clamped area
// is empty or the read fails.
void Renderer::ViewPixels(PixelRect area, const std::function<void(const ImageView&)>& use) const {
    SDL_Surface* s = _impl->surface;
    if (!s) {
        Image copy = ReadPixels(area, PixelFormat::Bgrx8);
        if (!copy.Empty()) use(copy.View());
        return;
    }
    SDL_Rect r = Clamped(area, s->w, s->h);
    if (r.w <= 0 || r.h <= 0) return;
    // SDL may still have calls queued; they must reach the surface before its memory is read
    // directly.
    SDL_RenderFlush(_impl->sdl);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    const auto* base = static_cast<const std::uint8_t*>(s->pixels);
    // The view starts at the area's first pixel but keeps the whole surface's pitch as its stride,
    // so each step down skips the pixels outside the area. With a pitch of 400, x = 10 and y = 2
    // start at byte 840.
    use({base + std::size_t(r.y) * s->pitch + std::size_t(r.x) * 4, r.w, r.h, std::size_t(s->pitch),
         PixelFormat::Bgrx8});
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

// The image has the clamped size, which can be smaller than the area asked for; an empty image
// means nothing was inside the frame or the read failed.
Image Renderer::ReadPixels(PixelRect area, PixelFormat format) const {
    SDL_Rect r = Clamped(area, Width(), Height());
    if (r.w <= 0 || r.h <= 0) return {};
    Image img(r.w, r.h, format);
    Uint32 f = format == PixelFormat::Rgb8    ? SDL_PIXELFORMAT_RGB24
               : format == PixelFormat::Rgba8 ? SDL_PIXELFORMAT_RGBA32
                                              : SDL_PIXELFORMAT_BGRA32;
    if (SDL_RenderReadPixels(_impl->sdl, &r, f, img.pixels.data(), int(img.Stride())) != 0) {
        Log::Error(fmt::format("The frame couldn't be read back: {}", SDL_GetError()));
        return {};
    }
    return img;
}

Image Renderer::ReadFrame(PixelFormat format) const {
    return ReadPixels({0, 0, Width(), Height()}, format);
}

}  // namespace engine
