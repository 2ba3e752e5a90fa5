/*
 * Paints the interface's pictures in code and registers them with engine::Images by name, so that
 * widgets can ask for them by that name. A maker sets up a Canvas, lays shapes on it from back to
 * front through Blend, and moves the finished image out; as later shapes cover earlier ones, the
 * order of the drawing calls is the stacking order. The hangar's icons take a second path: the
 * hangar receives Picture as its painter, which picks colours by group and a silhouette by family,
 * then varies it by kind. RegisterInterfaceArt is the entry point, and the scene builders call it
 * before they create widgets.
 */
#include "content/InterfaceArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/image/Image.h"
#include "engine/render/Images.h"
#include "screens/HangarKindPictures.h"

namespace content {

namespace {

// A colour with components from 0 to 1. The alpha is straight: r, g and b are not multiplied by
// it, and Blend relies on that.
struct Rgba {
    float r, g, b, a;
};

// Linear step from `a` to `b`, alpha included. Clamping t means callers may pass a fraction
// slightly outside 0 to 1 and still get a colour between the two.
Rgba Mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// A pixel surface with antialiased shapes. Coordinates are pixels with y growing downwards, and a
// pixel's centre lies at +0.5. The shapes reach the image through Blend, which does the clipping,
// so they may hang over the edges.
class Canvas {
public:
    Canvas(int w, int h) : image(w, h, engine::PixelFormat::Rgba8) {}

    // Paints `c` over the pixel with coverage `cover` (source-over).
    void Blend(int x, int y, Rgba c, float cover = 1) {
        // The shapes depend on this test: they loop over their whole bounding box, as with stars
        // at the sky's border or the launch's exhaust below the strip.
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
        auto* p = image.Row(y) + std::size_t(x) * 4;
        float sa = std::clamp(c.a * cover, 0.0f, 1.0f);
        float da = p[3] / 255.0f;
        // Resulting alpha: the new paint plus whatever of the old shows through it. White at half
        // coverage over opaque black gives sa = 0.5 and oa = 1, so each colour channel becomes
        // 0.5, stored as 128.
        float oa = sa + da * (1 - sa);
        // Nothing painted on a fully transparent pixel: leaving here avoids dividing by zero
        // below.
        if (oa <= 0) return;
        // Colours are weighted by their alphas and divided by the result's alpha, which keeps the
        // stored pixel in straight alpha. `da` was read beforehand, so writing the channels does
        // not disturb the sums.
        auto ch = [&](int i, float s) {
            float d = p[i] / 255.0f;
            p[i] = std::uint8_t(
                std::lround(std::clamp((s * sa + d * da * (1 - sa)) / oa, 0.0f, 1.0f) * 255));
        };
        ch(0, c.r);
        ch(1, c.g);
        ch(2, c.b);
        p[3] = std::uint8_t(std::lround(oa * 255));
    }

    // A rounded rectangle filled with a vertical gradient and an outline `line` pixels wide.
    void RoundedBox(float x0, float y0, float x1, float y1, float radius, Rgba top, Rgba bottom,
                    Rgba outline, float line) {
        for (int y = int(y0); y < int(std::ceil(y1)); ++y)
            for (int x = int(x0); x < int(std::ceil(x1)); ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                // Distance past the rectangle shrunk by `radius` on each side, 0 within it.
                // Together qx and qy measure from the nearest corner centre, which gives straight
                // edges and round corners by one formula.
                float qx = std::max({x0 + radius - px, px - (x1 - radius), 0.0f});
                float qy = std::max({y0 + radius - py, py - (y1 - radius), 0.0f});
                float d = std::sqrt(qx * qx + qy * qy) - radius;  // < 0 inside
                // The edge fades over one pixel around d = 0. In a 32 pixel box of radius 6, the
                // first pixel of a middle row has qx = 5.5 and d = -0.5, so it is fully covered.
                float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (cover <= 0) continue;
                Rgba fill = Mix(top, bottom, (py - y0) / std::max(1.0f, y1 - y0));
                // With line = 2 the first three pixels in from a straight edge have d = -0.5, -1.5
                // and -2.5, giving 1, 1 and 0: exactly two pixels of outline. As d never falls
                // below -radius, an outlined box needs a radius of at least line + 0.5 for its
                // fill to show unmixed.
                float edge = std::clamp(d + line + 0.5f, 0.0f, 1.0f);  // 1 within the outline
                // The quotient is 1 for a visible outline and 0 for one with alpha 0, so passing
                // {} as the outline leaves the plain fill. The 0.001 only keeps the division
                // defined.
                Blend(x, y, Mix(fill, outline, edge * outline.a / std::max(0.001f, outline.a)),
                      cover);
            }
    }

    // The loops reach one pixel past the radius because the soft edge extends half a pixel outside
    // the circle. A very small disc never gets full coverage: at radius 0.35 even a pixel right on
    // the centre has 0.85, which keeps small stars faint.
    void Disc(float cx, float cy, float radius, Rgba c) {
        for (int y = int(cy - radius - 1); y <= int(cy + radius + 1); ++y)
            for (int x = int(cx - radius - 1); x <= int(cx + radius + 1); ++x) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                float d = std::sqrt(dx * dx + dy * dy) - radius;
                Blend(x, y, c, std::clamp(0.5f - d, 0.0f, 1.0f));
            }
    }

    // A soft glow: alpha falls off from the centre to `radius`.
    void Glow(float cx, float cy, float radius, Rgba c) {
        for (int y = int(cy - radius); y <= int(cy + radius); ++y)
            for (int x = int(cx - radius); x <= int(cx + radius); ++x) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                float t = std::sqrt(dx * dx + dy * dy) / radius;
                // Squaring makes the glow fade quickly: halfway out it has a quarter of the
                // colour's alpha, and it meets 0 at the rim without a visible edge. The radius
                // must be above 0, since t divides by it.
                if (t < 1) Blend(x, y, c, (1 - t) * (1 - t));
            }
    }

    // A filled polygon (even-odd), sampled 4 x 4 per pixel for smooth edges.
    template <std::size_t N>
    void Polygon(const float (&pts)[N][2], Rgba c) {
        float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
        for (auto& p : pts) {
            minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
        }
        for (int y = int(minY); y <= int(maxY); ++y)
            for (int x = int(minX); x <= int(maxX); ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
                        bool in = false;
                        for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
                            float xi = pts[i][0], yi = pts[i][1], xj = pts[j][0], yj = pts[j][1];
                            // A ray cast to the right flips `in` at each edge it crosses. The
                            // first test lets through only edges with ends on different sides of
                            // py, so yj - yi cannot be 0 in the division and horizontal edges are
                            // skipped.
                            if ((yi > py) != (yj > py) &&
                                px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                                in = !in;
                        }
                        hits += in;
                    }
                // Coverage is the share of the 16 samples that lie inside, so a pixel cut in half
                // by an edge gets 8 / 16 = 0.5.
                if (hits) Blend(x, y, c, hits / 16.0f);
            }
    }

    // Public because the sky writes its rows directly and the makers move the image out at the
    // end.
    engine::Image image;
};

// A small, fixed generator: the same sky on every machine, so reference pictures hold.
struct Lcg {
    // Unsigned arithmetic wraps modulo 2^32, which the generator needs and the language defines.
    std::uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        // Uses the upper 24 bits, as the low bits of such a generator repeat with short periods.
        // 24 bits fit a float exactly, so the result is at least 0 and below 1, and a scaled
        // position stays below the width or height.
        return float(state >> 8) / float(1u << 24);
    }
};

// Drawn at half the interface's size and shown doubled: the picture holds no detail finer than a
// star, and a quarter of the pixels keeps the start quick and the memory small.
engine::Image SkyPicture() {
    const int w = 640, h = 360;
    Canvas c(w, h);
    // The band depends on y - x / 4 only: one exponential per quarter step, not per pixel.
    std::vector<float> bands(std::size_t(4 * h + w + 1));
    // Entry k stands for y - x / 4 = (k - w) / 4. At x = 400, y = 226 the index is 4 * 226 - 400 +
    // 640 = 1144, which gives 504 / 4 = 126 = 0.35 * 360: the band's middle, where the value peaks
    // at 0.5. The offset w keeps the index positive up to the right edge.
    for (std::size_t k = 0; k < bands.size(); ++k) {
        float d = (float(int(k) - w) / 4 - 0.35f * h) / 70.0f;
        bands[k] = 0.5f * std::exp(-d * d);
    }
    // Written straight into the pixels (all opaque): this is most of the art's drawing time.
    for (int y = 0; y < h; ++y) {
        float t = float(y) / h;
        Rgba row = Mix({0.02f, 0.03f, 0.08f, 1}, {0.05f, 0.07f, 0.16f, 1}, t);
        std::uint8_t* p = c.image.Row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            // A faint violet band across the sky, the galaxy's plane.
            float band = bands[std::size_t(4 * y - x + w)];
            // No clamp is needed: each channel is a mix of two values between 0 and 1. Adding 0.5
            // before the cast rounds to the nearest byte.
            p[0] = std::uint8_t((row.r + (0.16f - row.r) * band) * 255 + 0.5f);
            p[1] = std::uint8_t((row.g + (0.1f - row.g) * band) * 255 + 0.5f);
            p[2] = std::uint8_t((row.b + (0.26f - row.b) * band) * 255 + 0.5f);
            p[3] = 255;
        }
    }
    // The seed and the order of the draws fix the sky. Each star takes four numbers (x, y, m,
    // tint), so adding or moving a call changes the stars that follow.
    Lcg rng{20261224u};
    for (int i = 0; i < 900; ++i) {
        float x = rng.Next() * w, y = rng.Next() * h, m = rng.Next();
        // Squaring m favours faint stars: m = 0.5 gives about 0.51, and only values near 1 come
        // close to full brightness. The same m decides the size and the glow below, so the largest
        // stars are also the brightest.
        float bright = 0.35f + 0.65f * m * m;
        Rgba tint = Mix({0.75f, 0.82f, 1, 1}, {1, 0.9f, 0.75f, 1}, rng.Next());
        tint.a = bright;
        c.Disc(x, y, m > 0.93f ? 0.7f : 0.35f, tint);
        if (m > 0.97f) c.Glow(x, y, 3, {0.7f, 0.8f, 1, 0.35f});
    }
    c.Glow(520, 75, 45, {0.35f, 0.45f, 0.9f, 0.18f});
    // The image is a member of a local object, which a return does not move by itself; std::move
    // asks for the move instead of a copy. The other makers end the same way.
    return std::move(c.image);
}

// A nine-slice box: corners of `radius` plus the outline stay sharp at any size.
engine::Image Box(int size, float radius, Rgba top, Rgba bottom, Rgba outline, float line) {
    Canvas c(size, size);
    c.RoundedBox(0, 0, float(size), float(size), radius, top, bottom, outline, line);
    return std::move(c.image);
}

// The round rocket badge, 100 x 100, painted from the disc up to the window. `flame` scales the
// exhaust's length: its tip lies at 72 + 20 * flame, so 0.6 reaches 84 and 1 reaches 92, while 0
// leaves the flame out.
engine::Image Rocket(bool glowing, float flame) {
    const int s = 100;
    Canvas c(s, s);
    if (glowing) c.Glow(50, 50, 50, {1, 0.6f, 0.2f, 0.55f});
    c.Disc(50, 50, 46, {0.95f, 0.45f, 0.1f, 1});
    c.Disc(50, 50, 42, glowing ? Rgba{1, 0.62f, 0.22f, 1} : Rgba{1, 0.55f, 0.15f, 1});
    if (flame > 0) {
        const float f[][2] = {{42, 72}, {58, 72}, {50, 72 + 20 * flame}};
        c.Polygon(f, {1, 0.9f, 0.3f, 1});
    }
    const float body[][2] = {{50, 14}, {60, 30}, {60, 68}, {40, 68}, {40, 30}};
    c.Polygon(body, {0.96f, 0.96f, 0.98f, 1});
    const float left[][2] = {{40, 52}, {30, 72}, {40, 68}};
    const float right[][2] = {{60, 52}, {70, 72}, {60, 68}};
    c.Polygon(left, {0.75f, 0.2f, 0.08f, 1});
    c.Polygon(right, {0.75f, 0.2f, 0.08f, 1});
    c.Disc(50, 40, 5, {0.2f, 0.45f, 0.8f, 1});
    return std::move(c.image);
}

// The launch's frames: the rocket (`r`, drawn once for all of them) rising on its flame up the
// 100 x 450 strip.
engine::Image Launch(int frame, const engine::Image& r) {
    Canvas c(100, 450);
    // Each frame lifts the rocket by 60 pixels: frame 0 starts at 330 and frame 5 at 30, so the
    // 100 pixel picture stays within the strip for frames 0 to 5.
    float y = 330 - frame * 60.0f;
    for (int yy = 0; yy < 100; ++yy)
        for (int x = 0; x < 100; ++x) {
            // Reads the source without a bounds check, four bytes a pixel, so `r` must be an RGBA
            // image of at least 100 x 100.
            auto* p = r.Row(yy) + x * 4;
            c.Blend(x, int(y) + yy, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
        }
    // Exhaust puffs, 18 pixels apart and shrinking from radius 14 to 9. For the first frame most
    // of them fall below the strip and are clipped.
    for (int i = 0; i < 6; ++i) c.Glow(50, y + 105 + i * 18, 14 - i, {1, 0.7f, 0.3f, 0.5f});
    return std::move(c.image);
}

// The tick is a filled square in the middle of the box, not a check mark; `focused` changes only
// the outline's colour.
engine::Image Check(bool on, bool focused) {
    Canvas c(32, 32);
    c.RoundedBox(0, 0, 32, 32, 6, {0.1f, 0.13f, 0.22f, 1}, {0.08f, 0.1f, 0.18f, 1},
                 focused ? Rgba{0.45f, 0.75f, 1, 1} : Rgba{0.55f, 0.62f, 0.75f, 1}, 2);
    if (on) c.RoundedBox(8, 8, 24, 24, 3, {1, 0.6f, 0.2f, 1}, {0.95f, 0.45f, 0.1f, 1}, {}, 0);
    return std::move(c.image);
}

// Flags of 60 x 40: England's red cross on white, Spain's red and yellow bands.
engine::Image Flag(bool spanish) {
    Canvas c(60, 40);
    if (spanish) {
        c.RoundedBox(0, 0, 60, 40, 4, {0.78f, 0.1f, 0.12f, 1}, {0.7f, 0.08f, 0.1f, 1}, {}, 0);
        c.RoundedBox(0, 10, 60, 30, 0, {1, 0.77f, 0, 1}, {0.98f, 0.72f, 0, 1}, {}, 0);
    } else {
        c.RoundedBox(0, 0, 60, 40, 4, {1, 1, 1, 1}, {0.92f, 0.93f, 0.95f, 1}, {}, 0);
        c.RoundedBox(26, 0, 34, 40, 0, {0.8f, 0.07f, 0.15f, 1}, {0.8f, 0.07f, 0.15f, 1}, {}, 0);
        c.RoundedBox(0, 16, 60, 24, 0, {0.8f, 0.07f, 0.15f, 1}, {0.8f, 0.07f, 0.15f, 1}, {}, 0);
    }
    return std::move(c.image);
}

// An outline only: the frame around the row of flags.
engine::Image Frame() {
    Canvas c(32, 32);
    // Mix blends alpha along with the colour, so the middle stays at 0.35 and lets the background
    // through while the border reaches 0.9.
    c.RoundedBox(0, 0, 32, 32, 8, {0.06f, 0.08f, 0.16f, 0.35f}, {0.06f, 0.08f, 0.16f, 0.35f},
                 {0.45f, 0.55f, 0.8f, 0.9f}, 2);
    return std::move(c.image);
}

// The hangar's pictures of the kinds of space objects: one silhouette per family, in the
// colours of the kind's group, drawn at twice the icon's interface size so that large windows
// stay sharp. Coordinates below are in icon units (64 x 38).
namespace kinds {

using Enumerations::InventoryType;
using Enumerations::SpaceObjectType;
using hangar::KindFamily;

// The drawing functions work in icon units and multiply by SCALE at the last step, so a new SCALE
// changes the sharpness without touching the shapes. The canvas is 128 x 76 pixels now.
constexpr int W = 64, H = 38, SCALE = 2;

// One palette per inventory group. `body` and `accent` carry the group's hue; `light` and `dark`
// are the same for each group, so hulls and windows look alike across the hangar.
struct Colours {
    Rgba body, accent, light, dark;
};

Colours ColoursOf(InventoryType group) {
    const Rgba light{0.93f, 0.95f, 0.99f, 1}, dark{0.12f, 0.17f, 0.3f, 1};
    switch (group) {
        case InventoryType::Facility:
            return {{0.36f, 0.78f, 0.62f, 1}, {0.16f, 0.5f, 0.42f, 1}, light, dark};
        case InventoryType::RocketShip:
            return {{1, 0.58f, 0.2f, 1}, {0.8f, 0.24f, 0.1f, 1}, light, dark};
        case InventoryType::Robot:
            return {{0.98f, 0.8f, 0.28f, 1}, {0.62f, 0.44f, 0.12f, 1}, light, dark};
        // Groups not named above share the violet palette, so a new group gets colours without a
        // change here.
        default:
            return {{0.66f, 0.66f, 1, 1}, {0.4f, 0.34f, 0.78f, 1}, light, dark};
    }
}

using Points = std::vector<std::pair<float, float>>;

// A filled polygon in icon units (even-odd, 4 x 4 samples a pixel).
void Poly(Canvas& c, const Points& pts, Rgba colour) {
    // The bounds are kept in pixels while the points stay in icon units; each sample is divided by
    // SCALE before the test. The first sample of pixel 20 is tested at (20 + 0.125) / 2 = 10.0625.
    // An empty list leaves the bounds inverted, so neither loop runs.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (auto& p : pts) {
        minX = std::min(minX, p.first * SCALE), maxX = std::max(maxX, p.first * SCALE);
        minY = std::min(minY, p.second * SCALE), maxY = std::max(maxY, p.second * SCALE);
    }
    for (int y = int(minY); y <= int(maxY); ++y)
        for (int x = int(minX); x <= int(maxX); ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    float px = (x + (sx + 0.5f) / 4) / SCALE, py = (y + (sy + 0.5f) / 4) / SCALE;
                    bool in = false;
                    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                        auto [xi, yi] = pts[i];
                        auto [xj, yj] = pts[j];
                        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                            in = !in;
                    }
                    hits += in;
                }
            if (hits) c.Blend(x, y, colour, hits / 16.0f);
        }
}

void Rect(Canvas& c, float x0, float y0, float x1, float y1, Rgba colour, float radius = 0) {
    c.RoundedBox(x0 * SCALE, y0 * SCALE, x1 * SCALE, y1 * SCALE, radius * SCALE, colour, colour, {},
                 0);
}

void Dot(Canvas& c, float x, float y, float r, Rgba colour) {
    c.Disc(x * SCALE, y * SCALE, r * SCALE, colour);
}

// A straight stroke `w` wide.
void Stroke(Canvas& c, float x0, float y0, float x1, float y1, float w, Rgba colour) {
    // The stroke is a quadrilateral made by shifting both ends by half the width along the normal,
    // so its ends are cut flat. From (11, 19) to (53, 19) with width 1.2 the corners lie at y =
    // 18.4 and 19.6. The minimum length keeps a stroke of no length from dividing by zero.
    float dx = x1 - x0, dy = y1 - y0, len = std::max(0.001f, std::hypot(dx, dy));
    float nx = -dy / len * w / 2, ny = dx / len * w / 2;
    Poly(c, {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}},
         colour);
}

// `variant` is the numeric value of a SpaceObjectType, which is why the enumerators are cast for
// the comparison. The silhouettes use it both for special cases and, through remainders, for small
// differences.
bool Is(int variant, std::initializer_list<SpaceObjectType> kinds) {
    for (auto k : kinds)
        if (int(k) == variant) return true;
    return false;
}

void Rocket(Canvas& c, const Colours& k, int v) {
    // Remainders of the kind's number vary width, height and boosters independently, so
    // neighbouring kinds look different. Kind 7 gets half = 4.5, top = 5 and no boosters.
    // Renumbering the enumeration changes these pictures.
    float half = 3.5f + float(v % 3), top = 2 + float(v % 4);
    if (v % 5 == 0)  // strap-on boosters
        for (float side : {-1.0f, 1.0f}) {
            float x = 32 + side * (half + 2.5f);
            Poly(c, {{x, 12}, {x + 2, 16}, {x + 2, 32}, {x - 2, 32}, {x - 2, 16}}, k.light);
        }
    Poly(c,
         {{32, top}, {32 + half, top + 9}, {32 + half, 32}, {32 - half, 32}, {32 - half, top + 9}},
         k.light);
    // The hull is 6 / 9 of `half` wide at this height, about 0.67; the nose uses 0.7 so that no
    // light hull shows beside it.
    Poly(c, {{32, top}, {32 + half * 0.7f, top + 6}, {32 - half * 0.7f, top + 6}}, k.body);
    Rect(c, 32 - half, 20, 32 + half, 22.5f, k.body);
    Poly(c, {{32 - half, 24}, {32 - half - 5, 34}, {32 - half, 32}}, k.accent);
    Poly(c, {{32 + half, 24}, {32 + half + 5, 34}, {32 + half, 32}}, k.accent);
    Dot(c, 32, top + 12, 1.8f, k.dark);
    Poly(c, {{30, 32}, {34, 32}, {32, 37}}, {1, 0.85f, 0.3f, 1});
}

void Aircraft(Canvas& c, const Colours& k, int v) {
    if (Is(v, {SpaceObjectType::Helicopter})) {
        Poly(c, {{18, 16}, {40, 16}, {44, 22}, {40, 28}, {20, 28}, {14, 22}}, k.light);
        Stroke(c, 42, 21, 58, 19, 3, k.light);
        Stroke(c, 8, 11, 52, 11, 1.6f, k.accent);
        Rect(c, 29, 11, 31, 16, k.accent);
        Rect(c, 18, 17.5f, 26, 22, k.dark, 2);
        Stroke(c, 18, 32, 40, 32, 1.6f, k.body);
        return;
    }
    if (Is(v, {SpaceObjectType::AirLander})) {  // an airship's round hull
        c.RoundedBox(8 * SCALE, 9 * SCALE, 56 * SCALE, 29 * SCALE, 10 * SCALE, k.light, k.light, {},
                     0);
        Poly(c, {{8, 12}, {2, 8}, {4, 19}, {2, 30}, {8, 26}}, k.accent);
        Rect(c, 26, 28, 38, 33, k.body, 1.5f);
        Rect(c, 14, 17, 50, 20, k.body);
        return;
    }
    // The wings span 11, 13, 15 or 17 units. At 17 the tips lie at y = 0 and y = 38, the icon's
    // full height, so a larger span would be clipped.
    float span = 11 + float(v % 4) * 2;
    Poly(c, {{4, 19}, {12, 15}, {54, 15}, {61, 19}, {54, 23}, {12, 23}}, k.light);
    Poly(c, {{38, 17}, {26, 17 - span}, {22, 17 - span}, {30, 17}}, k.body);
    Poly(c, {{38, 21}, {26, 21 + span}, {22, 21 + span}, {30, 21}}, k.body);
    Poly(c, {{56, 17}, {60, 7}, {62, 7}, {61, 18}}, k.accent);
    for (int i = 0; i < 5; ++i) Dot(c, 16 + i * 5.0f, 18.2f, 0.9f, k.dark);
}

void Capsule(Canvas& c, const Colours& k, int v) {
    using K = SpaceObjectType;
    if (Is(v, {K::ISS, K::MIR, K::Skylab, K::Tiangong1, K::Tiangong2, K::BA330, K::BEAM,
               K::ESAModule, K::HabitatDemonstrationUnit, K::ParagonModule})) {
        // A station's module with solar wings.
        for (float side : {-1.0f, 1.0f}) {
            // The two wings mirror each other about x = 32: 3 to 19 on the left, 45 to 61 on the
            // right.
            float x0 = side < 0 ? 3 : 45, x1 = side < 0 ? 19 : 61;
            Rect(c, x0, 8, x1, 16, k.accent, 0.5f);
            Rect(c, x0, 22, x1, 30, k.accent, 0.5f);
            for (float x = x0 + 4; x < x1; x += 4) {
                Stroke(c, x, 8, x, 16, 0.5f, k.dark);
                Stroke(c, x, 22, x, 30, 0.5f, k.dark);
            }
            Stroke(c, side < 0 ? 11 : 53, 16, side < 0 ? 11 : 53, 22, 1.2f, k.light);
        }
        // The boom runs through the whole station and is drawn before the module, which then hides
        // its middle.
        Stroke(c, 11, 19, 53, 19, 1.2f, k.light);
        c.RoundedBox(22 * SCALE, 13 * SCALE, 42 * SCALE, 25 * SCALE, 4 * SCALE, k.light, k.body, {},
                     0);
        Dot(c, 27, 19, 1.5f, k.dark);
        Dot(c, 32, 19, 1.5f, k.dark);
        Dot(c, 37, 19, 1.5f, k.dark);
        return;
    }
    // A re-entry capsule: a blunt cone on its heat shield, with a service module below.
    Poly(c, {{27, 5}, {37, 5}, {46, 24}, {18, 24}}, k.light);
    Rect(c, 16, 24, 48, 27, k.accent, 1);
    // Kinds with an even number get the service module; the others show the capsule alone.
    if (v % 2 == 0) Rect(c, 20, 27, 44, 34, k.body, 1);
    Dot(c, 32, 14, 2.2f, k.dark);
    Rect(c, 29, 3, 35, 5.5f, k.body, 1);
}

void Lander(Canvas& c, const Colours& k, int v) {
    if (Is(v, {SpaceObjectType::Parachute})) {
        Poly(c, {{10, 16}, {14, 8}, {24, 4}, {40, 4}, {50, 8}, {54, 16}}, k.body);
        for (float x : {20.0f, 32.0f, 44.0f}) Stroke(c, x, 5, x, 16, 0.8f, k.accent);
        // The lines meet at one point, (32, 29), and the load drawn next covers their ends.
        for (float x : {10.0f, 22.0f, 42.0f, 54.0f}) Stroke(c, x, 16, 32, 29, 0.6f, k.light);
        Rect(c, 28, 28, 36, 35, k.light, 1);
        return;
    }
    // The legs come before the hull so that it hides their upper ends. Apart from the parachute,
    // kinds of this family share this one picture.
    Stroke(c, 22, 24, 14, 34, 1.5f, k.light);
    Stroke(c, 42, 24, 50, 34, 1.5f, k.light);
    Stroke(c, 27, 26, 24, 34, 1.2f, k.light);
    Stroke(c, 37, 26, 40, 34, 1.2f, k.light);
    for (float x : {14.0f, 24.0f, 40.0f, 50.0f}) Rect(c, x - 2.5f, 33.5f, x + 2.5f, 35, k.light);
    Poly(c, {{20, 18}, {44, 18}, {46, 27}, {18, 27}}, k.body);
    Poly(c, {{24, 6}, {40, 6}, {44, 18}, {20, 18}}, k.light);
    Dot(c, 32, 12, 2.5f, k.dark);
    Stroke(c, 40, 6, 44, 2, 0.8f, k.accent);
    Dot(c, 44, 2, 1.3f, k.accent);
}

void Rover(Canvas& c, const Colours& k, int v) {
    using K = SpaceObjectType;
    if (Is(v, {K::BargeLarge, K::BargeMedium, K::BargeSmall})) {
        // Half the barge's length, measured from the icon's middle. It also sets the load: the
        // loop below places 5 containers for 28, 4 for 24 and 3 for 19.
        float len = v == int(K::BargeLarge) ? 28 : v == int(K::BargeMedium) ? 24 : 19;
        Poly(c, {{32 - len, 20}, {32 + len, 20}, {32 + len - 5, 30}, {32 - len + 5, 30}}, k.body);
        Rect(c, 32 - len + 3, 23, 32 + len - 3, 25, k.accent);
        for (float x = 32 - len + 8; x < 32 + len - 8; x += 9)
            Rect(c, x, 13, x + 7, 20, k.light, 1);
        Stroke(c, 0, 32, 64, 32, 1, {0.4f, 0.6f, 0.95f, 0.8f});
        return;
    }
    bool machine =
        Is(v, {K::Bulldozer, K::Crane, K::DumpTruck, K::Excavator, K::ForkLift, K::RoadRoller});
    // The machines share chassis, cab and tracks and differ in their tool: a jib for crane and
    // excavator, a tipper for the dump truck, a front plate for the rest.
    if (machine) {
        Rect(c, 12, 19, 46, 28, k.body, 2);
        Rect(c, 28, 9, 42, 19, k.body, 1.5f);
        Rect(c, 31, 11, 39, 17, k.dark, 1);
        if (Is(v, {K::Crane, K::Excavator})) {
            Stroke(c, 42, 14, 56, 4, 2.2f, k.accent);
            Stroke(c, 56, 4, 58, 20, 1.2f, k.accent);
        } else if (Is(v, {K::DumpTruck})) {
            Poly(c, {{12, 19}, {26, 19}, {26, 10}, {8, 8}}, k.accent);
        } else {
            Rect(c, 46, 16, 52, 30, k.accent, 1);
        }
        Rect(c, 10, 28, 48, 34, k.dark, 3);
        for (float x : {15.0f, 29.0f, 43.0f}) Dot(c, x, 31, 2.5f, k.light);
        return;
    }
    Rect(c, 14, 16, 50, 25, k.body, 2);
    Rect(c, 18, 13, 46, 16, k.accent, 1);
    Stroke(c, 22, 13, 22, 5, 1.4f, k.light);
    Rect(c, 18, 2, 28, 7, k.light, 1.5f);
    Dot(c, 25, 4.5f, 1.2f, k.dark);
    if (v % 2) Stroke(c, 46, 18, 56, 12, 1.4f, k.light);
    Stroke(c, 12, 29, 52, 29, 1.2f, k.light);
    for (float x : {16.0f, 32.0f, 48.0f}) {
        Dot(c, x, 31, 4, k.dark);
        Dot(c, x, 31, 1.8f, k.light);
    }
}

void Facility(Canvas& c, const Colours& k, int v) {
    using K = SpaceObjectType;
    const Rgba ground{0.3f, 0.34f, 0.45f, 1};
    // The ground is drawn first for the whole family, and the buildings stand on its upper edge at
    // y = 32.
    Rect(c, 2, 32, 62, 35, ground, 1);
    if (Is(v, {K::DomeLarge, K::DomeMedium, K::DomeSmall, K::ZorbitStadium})) {
        float r = v == int(K::DomeSmall) ? 11 : v == int(K::DomeMedium) ? 15 : 19;
        Points dome;
        // 25 points along a half circle from the left end over the top to the right end; y is
        // subtracted because it grows downwards. For r = 19 the top lies at y = 13. Poly closes
        // the shape along the ground.
        for (int i = 0; i <= 24; ++i) {
            float a = 3.14159f * i / 24;
            dome.emplace_back(32 - r * std::cos(a), 32 - r * std::sin(a));
        }
        Poly(c, dome, k.body);
        Stroke(c, 32 - r * 0.7f, 32 - r * 0.25f, 32 + r * 0.7f, 32 - r * 0.25f, 0.8f, k.accent);
        Stroke(c, 32 - r * 0.45f, 32 - r * 0.7f, 32 + r * 0.45f, 32 - r * 0.7f, 0.8f, k.accent);
        Rect(c, 29, 26, 35, 32, k.dark, 1);
        return;
    }
    if (Is(v, {K::ComTower, K::WaterTower, K::Dish})) {
        if (v == int(K::WaterTower)) {
            Rect(c, 22, 6, 42, 18, k.body, 3);
            Stroke(c, 24, 18, 20, 32, 1.5f, k.light);
            Stroke(c, 40, 18, 44, 32, 1.5f, k.light);
            Stroke(c, 22, 25, 42, 25, 1, k.light);
        } else if (v == int(K::Dish)) {
            Poly(c, {{14, 8}, {22, 4}, {44, 20}, {40, 26}}, k.body);
            Stroke(c, 29, 15, 36, 8, 1, k.light);
            Stroke(c, 34, 21, 34, 32, 3, k.light);
        } else {
            Poly(c, {{30, 4}, {34, 4}, {40, 32}, {24, 32}}, k.body);
            for (float y : {12.0f, 20.0f, 27.0f}) Stroke(c, 25, y, 39, y, 0.8f, k.accent);
            Dot(c, 32, 3, 2, {1, 0.4f, 0.3f, 1});
        }
        return;
    }
    if (Is(v, {K::FalconLandingPad, K::LandingPad, K::SeaLaunchPlatform, K::SoyuzLaunchPlatform,
               K::WallopsPlatform, K::CapeCanaveralAssembly, K::GuianaSpaceCenter,
               K::SpaceportAmerica})) {
        Rect(c, 6, 26, 58, 32, k.body, 1.5f);
        // Landing pads carry only their marking, so they return before the launch tower and rocket
        // are drawn.
        if (Is(v, {K::FalconLandingPad, K::LandingPad})) {
            Rect(c, 27, 27, 29, 31, k.light);
            Rect(c, 35, 27, 37, 31, k.light);
            Rect(c, 29, 28.5f, 35, 29.5f, k.light);
            return;
        }
        // A launch tower beside the pad's rocket.
        Rect(c, 16, 4, 22, 26, k.accent);
        // Four braces start at y = 7, 12, 17 and 22; the last ends at 26, the top of the pad.
        for (float y = 7; y < 26; y += 5) Stroke(c, 16, y, 22, y + 4, 0.7f, k.light);
        Poly(c, {{32, 4}, {35, 10}, {35, 26}, {29, 26}, {29, 10}}, k.light);
        Stroke(c, 22, 12, 29, 12, 1, k.accent);
        return;
    }
    if (Is(v, {K::DiamondMine, K::GoldMine, K::SilverMine})) {
        Poly(c, {{4, 32}, {22, 10}, {30, 14}, {40, 6}, {60, 32}}, k.body);
        Poly(c, {{26, 32}, {26, 24}, {32, 20}, {38, 24}, {38, 32}}, k.dark);
        Rgba gem = v == int(K::GoldMine)     ? Rgba{1, 0.84f, 0.2f, 1}
                   : v == int(K::SilverMine) ? Rgba{0.85f, 0.88f, 0.95f, 1}
                                             : Rgba{0.6f, 0.95f, 1, 1};
        Poly(c, {{46, 22}, {49, 19}, {52, 22}, {49, 26}}, gem);
        Poly(c, {{14, 26}, {16, 24}, {18, 26}, {16, 29}}, gem);
        return;
    }
    // A building: its height and windows vary from kind to kind.
    float top = 8 + float(v % 4) * 2;
    Rect(c, 10, top, 54, 32, k.body, 1.5f);
    Poly(c, {{8, top}, {32, top - 6}, {56, top}}, k.accent);
    for (float y = top + 4; y < 26; y += 6)
        for (float x = 14; x < 50; x += 8) Rect(c, x, y, x + 4, y + 3, k.light, 0.5f);
    // Drawn after the windows, because a row starting at y = 24 ends at 27 and would otherwise
    // show across the door.
    Rect(c, 28, 26, 36, 32, k.dark, 1);
    if (Is(v, {K::TurbineFactory})) Rect(c, 46, top - 8, 50, top, k.accent);
}

void Satellite(Canvas& c, const Colours& k, int v) {
    // Wings of 14, 16 or 18 units. The widest reach from x = 6 to x = 58, so they stay within the
    // icon.
    float wing = 14 + float(v % 3) * 2;
    for (float side : {-1.0f, 1.0f}) {
        float x0 = side < 0 ? 24 - wing : 40, x1 = side < 0 ? 24 : 40 + wing;
        Stroke(c, side < 0 ? x1 : x0, 19, side < 0 ? x1 + 1 : x0 - 1, 19, 1.5f, k.light);
        Rect(c, x0, 13, x1, 25, k.accent, 0.5f);
        for (float x = x0 + 3.5f; x < x1; x += 3.5f) Stroke(c, x, 13, x, 25, 0.5f, k.dark);
        Stroke(c, x0, 19, x1, 19, 0.5f, k.dark);
    }
    Rect(c, 25, 11, 39, 27, k.body, 1.5f);
    Poly(c, {{27, 4}, {37, 4}, {34, 9}, {30, 9}}, k.light);
    Stroke(c, 32, 9, 32, 11, 1, k.light);
    Rect(c, 28, 15, 36, 17, k.light);
}

void Person(Canvas& c, const Colours& k, int v) {
    // Odd kinds wear the light suit, even ones the same suit tinted by 30 percent of the group's
    // colour.
    Rgba suit = v % 2 ? k.light : Mix(k.light, k.body, 0.3f);
    Rect(c, 24, 14, 40, 29, suit, 3);         // body
    Rect(c, 38, 15, 43, 25, k.accent, 1.5f);  // backpack
    // Drawn after the body and the backpack, so the arm on that side passes in front of the pack.
    Stroke(c, 25, 17, 19, 26, 3.5f, suit);    // arms
    Stroke(c, 39, 17, 45, 26, 3.5f, suit);
    Rect(c, 25, 28, 31, 36, suit, 1.5f);  // legs
    Rect(c, 33, 28, 39, 36, suit, 1.5f);
    Dot(c, 32, 9, 7, suit);  // helmet
    c.RoundedBox(27 * SCALE, 6 * SCALE, 37 * SCALE, 12 * SCALE, 3 * SCALE, k.body, k.accent, {}, 0);
    Rect(c, 28, 19, 36, 22, k.body, 1);
}

void Thing(Canvas& c, const Colours& k, int v) {
    using K = SpaceObjectType;
    if (Is(v, {K::WindTurbine})) {
        Poly(c, {{30.5f, 12}, {33.5f, 12}, {36, 35}, {28, 35}}, k.light);
        // Blade directions in radians, a third of a turn apart: -90, 30 and 150 degrees. As y
        // grows downwards, -90 points up.
        for (float a : {-1.5708f, 0.5236f, 2.618f})
            Poly(c,
                 {{32, 12},
                  {32 + 12 * std::cos(a - 0.3f), 12 + 12 * std::sin(a - 0.3f)},
                  {32 + 15 * std::cos(a), 12 + 15 * std::sin(a)}},
                 k.body);
        Dot(c, 32, 12, 2, k.accent);
        return;
    }
    if (Is(v, {K::SolarPanel})) {
        Poly(c, {{10, 22}, {50, 22}, {56, 8}, {16, 8}}, k.accent);
        for (float t = 0.2f; t < 1; t += 0.2f)
            Stroke(c, 10 + 40 * t, 22, 16 + 40 * t, 8, 0.6f, k.dark);
        Stroke(c, 13, 15, 53, 15, 0.6f, k.dark);
        Stroke(c, 32, 22, 32, 33, 2.5f, k.light);
        Rect(c, 24, 32, 40, 35, k.light, 1);
        return;
    }
    if (Is(v, {K::Water, K::Oxygen, K::Nitrogen})) {
        Rgba label = v == int(K::Water)    ? Rgba{0.35f, 0.65f, 1, 1}
                     : v == int(K::Oxygen) ? Rgba{0.95f, 0.95f, 1, 1}
                                           : Rgba{0.55f, 0.85f, 0.6f, 1};
        c.RoundedBox(22 * SCALE, 7 * SCALE, 42 * SCALE, 35 * SCALE, 6 * SCALE, k.body, k.accent, {},
                     0);
        Rect(c, 28, 3, 36, 7, k.light, 1);
        Rect(c, 22, 16, 42, 24, label);
        return;
    }
    // Ore and ingots: a stack of bars, or a cut crystal for carbon.
    Rgba ore = v == int(K::Gold)     ? Rgba{1, 0.82f, 0.25f, 1}
               : v == int(K::Silver) ? Rgba{0.82f, 0.85f, 0.92f, 1}
                                     : k.body;
    if (Is(v, {K::Gold, K::Silver})) {
        const Rgba shade = Mix(ore, {0, 0, 0, 1}, 0.3f);
        for (auto [x, y] : {std::pair{14.0f, 33.0f}, {34.0f, 33.0f}, {24.0f, 24.0f}}) {
            Poly(c, {{x, y}, {x + 16, y}, {x + 13, y - 8}, {x + 3, y - 8}}, ore);
            Stroke(c, x + 3, y - 8, x + 13, y - 8, 0.8f, shade);
        }
        return;
    }
    Poly(c, {{24, 10}, {40, 10}, {48, 18}, {32, 35}, {16, 18}}, ore);
    Poly(c, {{24, 10}, {40, 10}, {36, 18}, {28, 18}}, k.light);
    Poly(c, {{16, 18}, {28, 18}, {32, 35}}, k.accent);
}

// Draws one icon from scratch on each call and keeps nothing. A new KindFamily needs a case here,
// or its icon stays without a drawing.
engine::Image Picture(KindFamily family, InventoryType group, int variant) {
    Canvas c(W * SCALE, H * SCALE);
    const Colours k = ColoursOf(group);
    switch (family) {
        case KindFamily::Rocket:
            Rocket(c, k, variant);
            break;
        case KindFamily::Aircraft:
            Aircraft(c, k, variant);
            break;
        case KindFamily::Capsule:
            Capsule(c, k, variant);
            break;
        case KindFamily::Lander:
            Lander(c, k, variant);
            break;
        case KindFamily::Rover:
            Rover(c, k, variant);
            break;
        case KindFamily::Facility:
            Facility(c, k, variant);
            break;
        case KindFamily::Satellite:
            Satellite(c, k, variant);
            break;
        case KindFamily::Person:
            Person(c, k, variant);
            break;
        case KindFamily::Thing:
            Thing(c, k, variant);
            break;
    }
    return std::move(c.image);
}

}  // namespace kinds

// The hangar's own looks: the chosen filter's frame and the quick actions' tags.
void RegisterHangarArt() {
    using engine::Images;
    Images::RegisterMade("ButtonChosen",
                         [] {
                             return Box(48, 10, {0.34f, 0.3f, 0.2f, 1}, {0.22f, 0.2f, 0.16f, 1},
                                        {1, 0.7f, 0.3f, 1}, 3);
                         },
                         {12, 12, 12, 12});
    Images::RegisterMade("ActionTag",
                         [] {
                             return Box(32, 10, {0.16f, 0.2f, 0.32f, 1}, {0.12f, 0.15f, 0.26f, 1},
                                        {0.55f, 0.7f, 0.95f, 1}, 1.5f);
                         },
                         {10, 10, 10, 10});
    // Hands over the function itself, so no kind is drawn at this point.
    hangar::SetPainter(kinds::Picture);
}

// The rocket the launch's frames show, drawn once for all of them.
const engine::Image& FlyingRocket() {
    // Drawn at the first call, when the first launch frame is made, and then kept for the
    // program's life, so the returned reference stays valid.
    static const engine::Image flying = Rocket(false, 1);
    return flying;
}

}  // namespace

// Each scene builder calls this first; the flag lets only the first call register.
void RegisterInterfaceArt() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each picture is drawn when something first shows it: the first frame waits only for
    // the few it needs.
    using engine::Images;
    // A slice border must be at least as wide as the corner radius, or the stretched parts would
    // cut into the curve. The panel has radius 16 and border 18, the buttons radius 10 and border
    // 12.
    const engine::SliceBorder panelBorder{18, 18, 18, 18}, buttonBorder{12, 12, 12, 12};
    auto panel = [] {
        return Box(64, 16, {0.1f, 0.13f, 0.24f, 1.0f}, {0.06f, 0.08f, 0.16f, 1.0f},
                   {0.45f, 0.55f, 0.8f, 0.9f}, 2);
    };
    Images::RegisterMade("SpaceSky", SkyPicture);
    // The same drawing under two names: the theme puts a "MenuPanel" card behind a menu that has
    // no sprite named "Panel", and resizes that sprite where there is one.
    Images::RegisterMade("MenuPanel", panel, panelBorder);
    Images::RegisterMade("Panel", panel, panelBorder);
    Images::RegisterMade("LanguageFrame", Frame, {10, 10, 10, 10});
    Images::RegisterMade("FlagEnglish", [] { return Flag(false); });
    Images::RegisterMade("FlagSpanish", [] { return Flag(true); });
    Images::RegisterMade(
        "Button",
        [] {
            return Box(48, 10, {0.2f, 0.36f, 0.66f, 1}, {0.13f, 0.24f, 0.5f, 1},
                       {0.5f, 0.68f, 0.95f, 1}, 2);
        },
        buttonBorder);
    // ApplyTheme forms the names of a button's other states by adding "Hover" and "Pressed" to its
    // normal sprite, so these names must keep that pattern.
    Images::RegisterMade(
        "ButtonHover",
        [] {
            return Box(48, 10, {0.3f, 0.5f, 0.85f, 1}, {0.2f, 0.36f, 0.7f, 1}, {0.8f, 0.9f, 1, 1},
                       2);
        },
        buttonBorder);
    Images::RegisterMade(
        "ButtonPressed",
        [] {
            // The gradient runs from dark to light here, the reverse of the normal button, which
            // makes the face look pushed in.
            return Box(48, 10, {0.1f, 0.18f, 0.38f, 1}, {0.14f, 0.26f, 0.5f, 1},
                       {1, 0.65f, 0.25f, 1}, 3);
        },
        buttonBorder);
    // The keyboard-selected control: an orange ring around it.
    Images::RegisterMade(
        "ButtonFocus",
        [] {
            return Box(48, 10, {0.25f, 0.42f, 0.75f, 1}, {0.16f, 0.3f, 0.58f, 1},
                       {1, 0.6f, 0.2f, 1}, 3);
        },
        buttonBorder);
    Images::RegisterMade("InputField",
                         [] {
                             return Box(48, 8, {0.04f, 0.05f, 0.1f, 0.95f},
                                        {0.07f, 0.09f, 0.15f, 0.95f}, {0.4f, 0.48f, 0.65f, 1},
                                        1.5f);
                         },
                         {10, 10, 10, 10});
    Images::RegisterMade("Checkbox", [] { return Check(false, false); });
    Images::RegisterMade("CheckboxOn", [] { return Check(true, false); });
    Images::RegisterMade("Rocket", [] { return Rocket(false, 0); });
    Images::RegisterMade("RocketGlow", [] { return Rocket(true, 0.6f); });
    // Registers "Launch0" to "Launch5". The maker runs after this loop has ended, so it captures
    // `i` by value.
    for (int i = 0; i < 6; ++i)
        Images::RegisterMade("Launch" + std::to_string(i),
                             [i] { return Launch(i, FlyingRocket()); });
    RegisterHangarArt();
}

}  // namespace content
