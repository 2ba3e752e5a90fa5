/*
 * Shrinks camera viewports when the screen's aspect ratio differs from the wanted one, with a
 * black background camera filling the bars. OnCreate stores the ratio in a static, then runs
 * SetCamera on the cameras present. The ratio, the main camera and the background camera are
 * static and so shared by all instances.
 */
#include "scene/FixResolution.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

using namespace engine;

float FixResolution::_DesiredAspectRatio = 0.0f;
Ref<Camera> FixResolution::mCamera;
Ref<Camera> FixResolution::_BackgroundCamera;

void FixResolution::OnCreate() {
    mCamera = GetComponent<Camera>();
    _DesiredAspectRatio = DesiredAspectRatio;
    // The list is built before the loop, so a background camera made during it is not itself
    // shrunk.
    for (Camera* camera : GetAllCamerasInScene()) SetCamera(camera);
}

std::vector<Camera*> FixResolution::GetAllCamerasInScene() const {
    return Camera::All();
}

Camera* FixResolution::_Camera() {
    return mCamera ? mCamera.Get() : Camera::Main();
}

void FixResolution::Set_Camera(Camera* camera) {
    mCamera = camera;
}

std::int32_t FixResolution::ScreenHeight() {
    Camera* camera = _Camera();
    float fraction = camera ? camera->Viewport.height : 1.0f;
    return std::int32_t(fraction * float(Screen::Height()));
}

void FixResolution::SetCamera(Camera* camera) {
    if (!camera) return;
    const float r = float(Screen::Width()) / float(Screen::Height());
    const float d = _DesiredAspectRatio;
    // Two decimals, cut toward zero: 1366 x 768 (1.7786) counts as 16:9.
    auto twoDecimals = [](float v) { return float(std::int64_t(v * 100.0f)) / 100.0f; };
    if (twoDecimals(r) == twoDecimals(d)) {
        if (_BackgroundCamera) Destroy(_BackgroundCamera->OwnerPtr());
        _BackgroundCamera.Reset();
        return;
    }
    Rect v = camera->Viewport;
    // Screen too wide: at 2.0 against a wanted 1.6, i is 0.2, so a full viewport becomes x 0.1 and
    // width 0.8. The current viewport is the starting point, so a second call narrows it again.
    if (d < r) {
        const float i = 1.0f - d / r;
        v.x = i * 0.5f + (1.0f - i) * v.x;
        v.width = (1.0f - i) * v.width;
    } else {
        // Screen too narrow: at 1.5 against a wanted 2.0, i is 0.25, giving y 0.125 and height
        // 0.75.
        const float i = 1.0f - r / d;
        v.y = i * 0.5f + (1.0f - i) * v.y;
        v.height = (1.0f - i) * v.height;
    }
    camera->Viewport = v;
    if (!_BackgroundCamera) {
        auto* o = SceneObject::Create("BackgroundCamera");
        auto* background = o->AddComponent<Camera>();
        // The lowest depth puts it before the other cameras; with a culling mask of 0 it draws no
        // objects, only the black clear.
        background->Depth = -2147483648.0f;
        background->Clear = CameraClear::SolidColor;
        background->Background = Color::Black();
        background->CullingMask = 0;
        _BackgroundCamera = background;
    }
}
