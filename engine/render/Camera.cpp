/*
 * Keeps a list of the existing cameras and maps each one's viewport to screen pixels. A camera
 * joins the list on construction and leaves it on OnDestroy or destruction, whichever comes first.
 * Main and DrawOrder pick from the list, and pixel reading and the interface conversions build on
 * PixelArea.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/widgets/Element.h"

namespace engine {
namespace {
// Holds plain pointers in order of creation and owns none of them.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> r;
    return r;
}
}  // namespace

Camera::Camera() {
    Registry().push_back(this);
    _registered = true;
}

Camera::~Camera() {
    Unregister();
}

void Camera::OnDestroy() {
    Unregister();
}

void Camera::Unregister() {
    // The flag makes the second call, from the destructor after OnDestroy, do nothing.
    if (!_registered) return;
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    _registered = false;
}

std::vector<Camera*> Camera::All() {
    return Registry();
}

// The first active camera with the tag wins, otherwise the first active one; null when there is
// none.
Camera* Camera::Main() {
    Camera* first = nullptr;
    for (auto* c : Registry()) {
        if (!c->OwnerPtr() || !c->IsActiveAndEnabled()) continue;
        if (c->Owner().Tag() == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

std::vector<Camera*> Camera::DrawOrder() {
    std::vector<Camera*> out;
    for (auto* c : Registry())
        if (c->OwnerPtr() && c->IsActiveAndEnabled()) out.push_back(c);
    // A stable sort keeps cameras of equal Depth in creation order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->Depth < b->Depth; });
    return out;
}

// Rounds edges, not sizes, so adjoining viewports share an edge: at width 101, a left half ends at
// 51 and the right half starts there.
PixelRect Camera::PixelArea() const {
    const int sw = Screen::Width(), sh = Screen::Height();
    auto px = [](float f, int size) { return int(std::lround(double(f) * size)); };
    int x0 = std::clamp(px(Viewport.x, sw), 0, sw);
    int x1 = std::clamp(px(Viewport.x + Viewport.width, sw), 0, sw);
    // The viewport counts up from the bottom; pixel rows count down from the top.
    int y0 = std::clamp(sh - px(Viewport.y + Viewport.height, sh), 0, sh);
    int y1 = std::clamp(sh - px(Viewport.y, sh), 0, sh);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

Image Camera::ReadPixels(PixelFormat format) const {
    Renderer* r = Renderer::Current();
    if (!r) return {};
    return r->ReadPixels(PixelArea(), format);
}

float Camera::InterfaceScale() const {
    return float(PixelArea().height) / INTERFACE_HEIGHT;
}

Vector2 Camera::InterfaceToScreen(Vector2 p) const {
    PixelRect a = PixelArea();
    float s = float(a.height) / INTERFACE_HEIGHT;
    // Scale follows height alone; the interface is centred across the width, so left lies outside
    // the area when it is too narrow.
    float left = a.x + (a.width - INTERFACE_WIDTH * s) / 2;
    return {left + p.x * s, a.y + p.y * s};
}

Vector2 Camera::ScreenToInterface(Vector2 q) const {
    PixelRect a = PixelArea();
    float s = float(a.height) / INTERFACE_HEIGHT;
    // An area without height would otherwise cause a division by zero below.
    if (s <= 0) return {};
    float left = a.x + (a.width - INTERFACE_WIDTH * s) / 2;
    return {(q.x - left) / s, (q.y - a.y) / s};
}

}  // namespace engine
