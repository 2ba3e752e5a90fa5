#pragma once
// The scene walk: what one camera draws, gathered from the active objects with the panel (depth,
// alpha, clipping) that holds each, then put in drawing order.
#include <cstdint>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

struct DrawClip {
    bool on = false;
    float x = 0, y = 0, w = 0, h = 0;  // interface units
};

enum class DrawKind { Sprite, Label, Input, Toggle, Slider, Flare, Picture };

struct DrawItem {
    int panelDepth;
    int depth;
    int control;  // 1 for controls, drawn over the widgets of their depth (their backgrounds)
    DrawKind kind;
    const Component* c;
    float alpha;
    DrawClip clip;
};

// Appends what `root` and its active children draw on the layers of `mask`.
void GatherDrawItems(const SceneObject& root, std::uint32_t mask, std::vector<DrawItem>& out);
// Panels' depths first, then widgets' depths, controls over widgets; ties keep the tree's order.
void SortDrawItems(std::vector<DrawItem>& items);

}  // namespace engine
