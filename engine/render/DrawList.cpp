/*
 * Walks a scene tree depth first and lists what one camera draws, then puts that list in drawing
 * order. On the way down each object passes its panel depth, combined alpha and clip to its
 * children, and every item stores the values in force where it was found. Sorting relies on the
 * order of gathering to settle ties, so items are gathered first and sorted afterwards.
 */
#include "engine/render/DrawList.h"

#include <algorithm>

#include "engine/render/Surfaces.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"

namespace engine {
namespace {

void Gather(const SceneObject& o, std::uint32_t mask, int panelDepth, float alpha, DrawClip clip,
            std::vector<DrawItem>& out) {
    // An inactive object ends the walk here, so its children are not drawn either.
    if (!o.ActiveSelf()) return;
    const auto& comps = o.Components();
    // The first live panel on the object counts. Its depth replaces the inherited one, while alpha
    // multiplies: 0.5 inside 0.5 gives 0.25.
    for (auto& c : comps)
        if (auto* p = dynamic_cast<const Panel*>(c.get()); p && p->IsAlive()) {
            panelDepth = p->Depth();
            alpha *= p->Alpha();
            const Rect& b = p->Bounds();
            if (p->HoldsScrollView() && b.width > 0 && b.height > 0) {
                DrawClip r{true, b.x, b.y, b.width, b.height};
                // Nested scroll views clip to their overlap: x from 0 to 100 with an inner 80 to
                // 140 leaves x 80, width 20. Without overlap the size is clamped to 0 and the clip
                // stays on.
                if (clip.on) {
                    float x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
                    float x1 = std::min(r.x + r.w, clip.x + clip.w);
                    float y1 = std::min(r.y + r.h, clip.y + clip.h);
                    r = {true, x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
                }
                clip = r;
            }
            break;
        }
    const int layer = o.Layer();
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 or
    // more is undefined.
    const bool drawn = layer >= 0 && layer < 32 && (mask >> layer) & 1u;
    if (drawn && alpha > 0) {
        // Controls have no depth of their own: they take the top one of their object's widgets.
        int objectDepth = 0;
        // Lets a lone widget at depth -5 give -5 instead of losing to the initial 0.
        bool anyWidget = false;
        for (auto& c : comps)
            if (auto* w = dynamic_cast<const Widget*>(c.get())) {
                objectDepth = anyWidget ? std::max(objectDepth, w->Depth()) : w->Depth();
                anyWidget = true;
            }
        for (auto& c : comps) {
            const Component* k = c.get();
            if (!k->IsAlive() || !k->Enabled()) continue;
            DrawKind kind;
            int depth = objectDepth;
            if (auto* w = dynamic_cast<const Widget*>(k)) {
                depth = w->Depth();
                // The first match wins, so a class derived from a later one in this chain has to
                // be tested before it.
                if (dynamic_cast<const LensFlare*>(k))
                    kind = DrawKind::Flare;
                else if (dynamic_cast<const PictureSurface*>(k))
                    kind = DrawKind::Picture;
                else if (dynamic_cast<const Sprite*>(k))
                    kind = DrawKind::Sprite;
                else if (dynamic_cast<const Label*>(k))
                    kind = DrawKind::Label;
                else
                    continue;
            } else if (dynamic_cast<const TextInput*>(k)) {
                kind = DrawKind::Input;
            } else if (dynamic_cast<const Toggle*>(k)) {
                kind = DrawKind::Toggle;
            } else if (dynamic_cast<const Slider*>(k)) {
                kind = DrawKind::Slider;
            } else {
                continue;
            }
            const int control =
                kind == DrawKind::Input || kind == DrawKind::Toggle || kind == DrawKind::Slider;
            // The item borrows the component pointer, so the list must not outlive the scene
            // objects it came from.
            out.push_back({panelDepth, depth, control, kind, k, alpha, clip});
        }
    }
    // Children are visited even when this object was not drawn, since they may be on another
    // layer.
    for (auto& child : o.Children()) Gather(*child, mask, panelDepth, alpha, clip, out);
}

}  // namespace

void GatherDrawItems(const SceneObject& root, std::uint32_t mask, std::vector<DrawItem>& out) {
    Gather(root, mask, 0, 1.0f, DrawClip{}, out);
}

void SortDrawItems(std::vector<DrawItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& x, const DrawItem& y) {
        if (x.panelDepth != y.panelDepth) return x.panelDepth < y.panelDepth;
        if (x.depth != y.depth) return x.depth < y.depth;
        return x.control < y.control;
    });
}

}  // namespace engine
