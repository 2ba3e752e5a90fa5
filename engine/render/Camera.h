#pragma once
// Camera: draws the interface objects of the layers in its culling mask into its part of the
// screen. Cameras draw in depth order (lowest first); the engine knows every camera, active or
// not, in creation order.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/image/Image.h"

namespace engine {

// One frame of a picture that changes over time (a movie), as the drawer sees it: rows top
// first, 8-bit RGBA, tightly packed, owned by the source. The renderer uploads the pixels again
// only when `version` changes. No pixels: nothing to show.
struct PictureFrame {
    const std::uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
    std::uint64_t version = 0;
};
// Asked once per drawn frame on the main thread; the pixels must stay put until it returns to
// the renderer's next call.
using PictureSource = std::function<PictureFrame()>;

enum class CameraClear { SolidColor, Nothing };

// A rectangle of whole screen pixels, origin at the top left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const PixelRect&) const = default;
};

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    // Normalized viewport: x and y from the screen's lower-left corner, width and height as
    // fractions of the screen.
    Rect Viewport{0, 0, 1, 1};
    // Lower depths draw first, so higher ones are on top.
    float Depth = 0;
    CameraClear Clear = CameraClear::SolidColor;
    Color Background = Color::Black();
    // Bit n set: objects on layer n are drawn.
    std::uint32_t CullingMask = 0xFFFFFFFFu;
    // A full-camera picture drawn under the interface (a movie), fitted inside the picture area.
    PictureSource Picture;

    // The viewport in pixels of the current screen (clamped to it).
    PixelRect PixelArea() const;
    // The camera's pixels of the last rendered frame, 8-bit RGB, top row first; empty before
    // any frame has been drawn.
    Image ReadPixels(PixelFormat format = PixelFormat::Rgb8) const;
    // Interface units to pixels inside this camera: the 1280 x 720 space is scaled by the
    // picture area's height and centred in its width.
    float InterfaceScale() const;
    Vector2 InterfaceToScreen(Vector2 p) const;
    Vector2 ScreenToInterface(Vector2 screenPixel) const;

    void OnDestroy() override;

    // Every live camera, active or not, in creation order.
    static std::vector<Camera*> All();
    // The scene's main camera: the first active one whose object is tagged "MainCamera", else
    // the first active camera; none when no camera is active.
    static Camera* Main();
    // The active cameras in drawing order (depth, then creation).
    static std::vector<Camera*> DrawOrder();

private:
    void Unregister();
    bool _registered = false;
};

}  // namespace engine
