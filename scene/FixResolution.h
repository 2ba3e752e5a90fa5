#pragma once
// FixResolution: keeps the game's picture at one aspect ratio. Each camera's viewport is narrowed
// to the picture area, and a black background camera, drawn first, paints the bars.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Camera;
}

class FixResolution : public engine::Component {
public:
    // Width / height the picture keeps (16:9).
    float DesiredAspectRatio = 1.777778f;

    static float _DesiredAspectRatio;
    static engine::Ref<engine::Camera> mCamera;
    static engine::Ref<engine::Camera> _BackgroundCamera;

    // Narrows `camera`'s viewport to the picture area and makes sure the bars are black; with
    // the screen at the ratio already (to two decimals), it removes the background camera.
    static void SetCamera(engine::Camera* camera);
    // Every camera the engine holds, active or not.
    std::vector<engine::Camera*> GetAllCamerasInScene() const;

    // The camera on the component's object, else the scene's main camera.
    static engine::Camera* _Camera();
    static void Set_Camera(engine::Camera* camera);
    // Pixel rows of the picture area: the interface scales to this instead of the full screen
    // height, so it fits between the bars.
    static std::int32_t ScreenHeight();

protected:
    void OnCreate() override;
};
