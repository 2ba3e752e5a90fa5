#pragma once
// What a renderer holds, shared by its files: the frame (Renderer.cpp), the window and its
// events (Window.cpp, WindowEvents.cpp), painting (Painter.cpp) and the textures
// (TextureCache.cpp). Only those files include this header: it names SDL's types.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/DrawOps.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

struct Renderer::Impl {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    bool accelerated = false;
    bool ttf = false;
    bool closeRequested = false;
    bool vsync = false;
    SDL_Rect windowed{};  // where the window was before full screen
    bool unmanagedFullscreen = false;
    std::uint64_t sizeChanges = 0;

    TextureCache textures;
    // Cursors made from interface images, by image, hot spot and image revision: an animated
    // cursor cycles through a few of them.
    std::map<std::string, SDL_Cursor*> cursors;
    std::uint64_t cursorRevision = ~0ull;

    std::vector<DrawItem> items;  // reused between frames
    std::vector<DrawOp> ops;      // the frame's calls, reused between frames

    ~Impl() {
        textures.Release();
        for (auto& [k, c] : cursors)
            if (c) SDL_FreeCursor(c);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
        if (window) {
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        if (ttf) TTF_Quit();
    }
};

}  // namespace engine
