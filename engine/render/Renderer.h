#pragma once
// The renderer: draws every active camera, in depth order, into one frame with SDL2's renderer.
// Its target is a window (accelerated where the machine offers it, software otherwise) or an
// offscreen frame in memory (SDL's software renderer: no display needed, the same pixels on
// every machine). Both take the same drawing path.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/image/Image.h"
#include "engine/render/Camera.h"

namespace engine {

// Colours of the controls that have no images of their own (toggles, sliders, text inputs).
struct ControlStyle {
    Color frame{0.85f, 0.87f, 0.9f, 1};
    Color fill{0.16f, 0.2f, 0.28f, 1};
    Color accent{0.25f, 0.65f, 0.95f, 1};
    Color text{1, 1, 1, 1};
    Color selection{0.25f, 0.65f, 0.95f, 0.45f};
    int textSize = 20;
};

struct RenderStats {
    int cameras = 0;                  // cameras drawn in the last frame
    int drawCalls = 0;                // texture copies and fills in the last frame
    int keptCalls = 0;                // of those, how many came from the kept picture of the
                                      // calls that stayed the same (the software renderer)
    int textRenders = 0;              // texts laid out anew (cache misses) in the last frame
    int cachedTexts = 0;              // texts held in the cache
    std::size_t cachedTextBytes = 0;  // what they hold, within the cache's bound
};

class Renderer {
public:
    // An offscreen frame of w x h pixels; no display or video driver is needed.
    static std::unique_ptr<Renderer> CreateOffscreen(int width, int height);
    // A window; none (and a logged error with SDL's message) when no window can be opened.
    static std::unique_ptr<Renderer> CreateWindow(const std::string& title, int width, int height,
                                                  bool resizable = true);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Whether any renderer opened SDL's video driver (a window); offscreen frames never do.
    static bool VideoDriverStarted();
    // The renderer the screen size and camera read-backs come from: the one created last that
    // still lives.
    static Renderer* Current();

    int Width() const;
    int Height() const;
    bool IsWindow() const;
    // False for the software renderer (always so offscreen).
    bool Accelerated() const;
    // A new frame size: offscreen, a new frame; a window is resized (and its frame follows).
    void Resize(int width, int height);
    // Whether presenting waits for the display's refresh (a window that offers it).
    bool VSync() const;
    // A window's desktop-sized full screen, and back; offscreen, nothing.
    void SetFullscreen(bool fullscreen);
    bool Fullscreen() const;
    // Counts the window's size changes (by the user or SetFullscreen), for those who re-fit.
    std::uint64_t SizeChanges() const;

    // Draws all active cameras into the frame.
    void Render();
    // Shows the frame in the window (and applies the cursor); offscreen, nothing.
    void Present();
    // Window events since the last call: size changes are taken over, mouse, keys and text go
    // to the engine's input (positions in interface space of the main camera). False once the
    // window has been asked to close.
    bool PumpEvents();

    // A window's frame: its events into the input, one engine frame drawn here, the picture
    // shown. False once the window was closed or the engine asked to quit.
    //   while (window->RunFrame(engine, dt)) {}
    bool RunFrame(Engine& engine, float realDelta);
    // Draws every frame of `engine`, after its routines and before OnCameraRendered.
    void AttachTo(Engine& engine);
    void Detach();

    // Pixels of the last drawn frame, top row first; the rectangle is clamped to the frame.
    Image ReadPixels(PixelRect area, PixelFormat format = PixelFormat::Rgb8) const;
    Image ReadFrame(PixelFormat format = PixelFormat::Rgb8) const;
    // Calls `use` with the pixels of `area` (clamped): offscreen in place, in the frame's own
    // layout, else a read-back copy. The view lasts only for the call; none for an empty area.
    void ViewPixels(PixelRect area, const std::function<void(const ImageView&)>& use) const;

    ControlStyle& Style() { return _style; }
    const RenderStats& Stats() const { return _stats; }
    // Drops cached textures of images and texts (after images were replaced on disk).
    void ClearCaches();
    // The bound of the text cache in bytes (6 MiB unless set); past it the texts drawn longest
    // ago go, never one the frame being drawn uses.
    void SetTextCacheBytes(std::size_t bytes);

    struct Impl;

private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
    ControlStyle _style;
    RenderStats _stats;
    // The engine's hook drawing through this renderer; it holds its engine weakly, so an engine
    // that went first is no risk, and it ends with the renderer.
    Subscription _hook;
};

}  // namespace engine
