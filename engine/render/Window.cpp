// A renderer's window: opening it (an accelerated renderer where the machine offers one),
// full screen and back, the cursor, and showing the frame. Its events are in WindowEvents.cpp.
#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Images.h"
#include "engine/render/RendererImpl.h"
#include "engine/render/Screen.h"
#include "engine/render/WindowPlacement.h"

namespace engine {

// Returns null after logging when the video system, the window or its renderer can't be had. The
// Impl gathers the parts as they are made and is handed to the Renderer only once they are all
// there.
std::unique_ptr<Renderer> Renderer::CreateWindow(const std::string& title, int width, int height,
                                                 bool resizable) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(fmt::format("No window can be opened: {}", SDL_GetError()));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (resizable ? SDL_WINDOW_RESIZABLE : 0);
    // The window opens centred on the first display: no bigger than the room it has there.
    SDL_Rect room{};
    // When the display's bounds can't be read, the size asked is kept.
    if (WindowFitsDisplay() && SDL_GetDisplayUsableBounds(0, &room) == 0) {
        auto [w, h] = FitWithin(width, height, room.w, room.h);
        if (w != width || h != height)
            Log::Info(
                fmt::format("A {}x{} window would not fit the display's {}x{}: it opens at "
                            "{}x{}.",
                            width, height, room.w, room.h, w, h));
        width = w;
        height = h;
    }
    impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, flags);
    if (!impl->window) {
        Log::Error(fmt::format("No window can be opened: {}", SDL_GetError()));
        // Gives back the SDL_InitSubSystem above: SDL counts these calls, so video stays up for
        // others who started it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Three tries, best first: accelerated with vsync, accelerated without, then software. Vsync
    // is recorded from what the renderer reports, not from what was asked.
    impl->sdl =
        SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (impl->sdl) {
        SDL_RendererInfo info{};
        impl->vsync =
            SDL_GetRendererInfo(impl->sdl, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    } else {
        impl->sdl = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED);
    }
    // Must be read before the software try: after that, a renderer that exists no longer means an
    // accelerated one.
    impl->accelerated = impl->sdl != nullptr;
    if (!impl->sdl) impl->sdl = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->sdl) {
        Log::Error(fmt::format("The window has no renderer: {}", SDL_GetError()));
        return nullptr;
    }
    // From here SDL sends SDL_TEXTINPUT events, which PumpEvents passes on as typed text.
    SDL_StartTextInput();
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

bool Renderer::VSync() const {
    return _impl->vsync;
}

void Renderer::SetFullscreen(bool fullscreen) {
    Impl& in = *_impl;
    if (!in.window || fullscreen == Fullscreen()) return;
    if (fullscreen) {
        // Saved before the switch, since afterwards SDL may report the full-screen place and size.
        SDL_GetWindowPosition(in.window, &in.windowed.x, &in.windowed.y);
        SDL_GetWindowSize(in.window, &in.windowed.w, &in.windowed.h);
    }
    if (SDL_SetWindowFullscreen(in.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(fmt::format("The window's full screen can't change: {}", SDL_GetError()));
    if (fullscreen) {
        in.unmanagedFullscreen = CoverDisplayWithoutWindowManager(in.window);
    } else if (in.unmanagedFullscreen && in.windowed.w > 0 && in.windowed.h > 0) {
        // Nobody else gives the window its old place and size back.
        in.unmanagedFullscreen = false;
        SDL_SetWindowSize(in.window, in.windowed.w, in.windowed.h);
        SDL_SetWindowPosition(in.window, in.windowed.x, in.windowed.y);
    }
    // Raised even when SDL refused the switch, and PumpEvents raises it again for SDL's own size
    // event. One switch can count more than once, so compare the number for change only.
    ++in.sizeChanges;
}

// SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so testing for any shared
// bit accepts both kinds of full screen.
bool Renderer::Fullscreen() const {
    return _impl->window &&
           (SDL_GetWindowFlags(_impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

std::uint64_t Renderer::SizeChanges() const {
    return _impl->sizeChanges;
}

bool Renderer::IsWindow() const {
    return _impl->window != nullptr;
}

bool Renderer::Accelerated() const {
    return _impl->accelerated;
}

void Renderer::Present() {
    Impl& in = *_impl;
    if (!in.window) return;
    // SDL's cursor is touched only when the revision differs from the one last applied; other
    // frames go straight to presenting.
    if (in.cursorRevision != Cursor::Revision()) {
        in.cursorRevision = Cursor::Revision();
        SDL_ShowCursor(Cursor::Visible() ? SDL_ENABLE : SDL_DISABLE);
        SDL_Cursor* shown = nullptr;
        if (auto img = Images::Find(Cursor::ImageName())) {
            const Image& im = img->image;
            Vector2 hs = Cursor::HotSpot();
            // SDL refuses a hot spot outside the picture, so it is pulled to the nearest pixel: x
            // = 40 on an image 32 wide becomes 31.
            int hx = std::clamp(int(hs.x), 0, im.width - 1),
                hy = std::clamp(int(hs.y), 0, im.height - 1);
            // The separators keep the numbers apart: without them hot spots 1,12 and 11,2 would
            // both read 112. The revision gives an image registered again a cursor of its own.
            std::string key = fmt::format("{}\x1f{}\x1f{}\x1f{}", img->name, hx, hy, img->revision);
            auto it = in.cursors.find(key);
            if (it == in.cursors.end()) {
                SDL_Cursor* made = nullptr;
                // The surface borrows the image's pixels without copying them, so it is freed
                // while `img` still holds them.
                SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
                    const_cast<std::uint8_t*>(im.pixels.data()), im.width, im.height, 32,
                    int(im.Stride()), SDL_PIXELFORMAT_RGBA32);
                if (s) {
                    made = SDL_CreateColorCursor(s, hx, hy);
                    SDL_FreeSurface(s);
                }
                // A failed cursor is kept as null too, so it isn't tried again for the same key
                // and the default cursor is shown.
                it = in.cursors.emplace(key, made).first;
            }
            shown = it->second;
        }
        SDL_SetCursor(shown ? shown : SDL_GetDefaultCursor());
    }
    SDL_RenderPresent(in.sdl);
}

// Events come first, so the step sees this frame's input, and a close request found there skips
// the step. A quit asked for during the step still shows its frame before false ends the loop.
bool Renderer::RunFrame(Engine& engine, float realDelta) {
    if (!PumpEvents()) return false;
    if (!_hook.Connected()) AttachTo(engine);
    engine.Step(realDelta);
    Present();
    return !engine.QuitRequested() && !_impl->closeRequested;
}

}  // namespace engine
