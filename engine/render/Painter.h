#pragma once
// Painting: every active camera, in depth order, draws its part of the scene, as the list of
// calls that draw the frame. Only the renderer's own files include this header: it names SDL's
// types.
#include <SDL.h>

#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/DrawOps.h"

namespace engine {

struct ControlStyle;
struct RenderStats;
class TextureCache;

// A colour channel of 0..1 as SDL's byte.
Uint8 ColorByte(float v);

// The calls that draw the frame of fw x fh pixels, in `ops` (made afresh); `items` is scratch
// space, reused between frames. With `prepareScaled` (the software renderer), large scaled pieces
// of images are drawn from copies prepared at their drawn size.
void PaintCameras(std::vector<DrawOp>& ops, TextureCache& cache, const ControlStyle& style,
                  RenderStats& stats, std::vector<DrawItem>& items, int fw, int fh,
                  bool prepareScaled);

}  // namespace engine
