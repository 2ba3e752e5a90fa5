/*
 * Draws the interface's images pixel by pixel and registers them under the names that sprites ask
 * for. Canvas wraps one RGBA image; its shapes turn a distance or a count of samples into a
 * coverage, and Blend lays the colour over what is already there, so paint order decides what is
 * seen. The picture functions fill a canvas and move its image out. RegisterInterfaceArt calls
 * them once and adds the slice borders for the stretchable boxes.
 */
#include "content/InterfaceArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/image/Image.h"
#include "engine/render/Images.h"

namespace content {

namespace {

// Channels run from 0 to 1 and the colour is not multiplied by alpha; Blend depends on that.
struct Rgba {
    float r, g, b, a;
};

// The clamp keeps gradients from running past their end colours: t = 1.3 gives exactly b.
Rgba Mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Pixel (x, y) covers the unit square from that point, so the shapes measure from its centre at
// +0.5. Rows count downwards, which makes a larger y lower in the picture.
class Canvas {
public:
    Canvas(int w, int h) : image(w, h, engine::PixelFormat::Rgba8) {}

    // Paints `c` over the pixel with coverage `cover` (source-over).
    void Blend(int x, int y, Rgba c, float cover = 1) {
        // Shapes may reach over the border, such as a star's glow at the sky's edge; clipping here
        // spares them checks of their own.
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
        auto* p = image.Row(y) + std::size_t(x) * 4;
        float sa = std::clamp(c.a * cover, 0.0f, 1.0f);
        float da = p[3] / 255.0f;
        // The result is divided by the combined alpha to stay unmultiplied. White at coverage 0.5
        // over opaque black gives alpha 1 and colour 0.5, stored as 128.
        float oa = sa + da * (1 - sa);
        // Both layers are fully clear here, and the division below would be by zero.
        if (oa <= 0) return;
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
                // How far the pixel lies beyond the inner core, whose sides are moved in by the
                // radius; 0 along the straight middle. In a 48 box with radius 10, pixel (0, 0)
                // has 9.5 both ways, a length of 13.4 and d = 3.4, so it stays empty. Pixel (0,
                // 24) has d = -0.5 and is fully covered.
                float qx = std::max({x0 + radius - px, px - (x1 - radius), 0.0f});
                float qy = std::max({y0 + radius - py, py - (y1 - radius), 0.0f});
                float d = std::sqrt(qx * qx + qy * qy) - radius;  // < 0 inside
                float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (cover <= 0) continue;
                // The lower limit of 1 keeps a box of no height from dividing by zero.
                Rgba fill = Mix(top, bottom, (py - y0) / std::max(1.0f, y1 - y0));
                // The outline grows inwards from the edge. With a width of 2, the pixels at d =
                // -0.5 and -1.5 take its colour and the one at -2.5 takes the fill.
                float edge = std::clamp(d + line + 0.5f, 0.0f, 1.0f);  // 1 within the outline
                // The alpha quotient is 1 for the outlines in use and 0 for an empty {}. Without
                // it, a box with no outline would fade to transparent black along its rim.
                Blend(x, y, Mix(fill, outline, edge * outline.a / std::max(0.001f, outline.a)),
                      cover);
            }
    }

    // Coverage falls from 1 to 0 over one pixel across the rim. The loop reaches one pixel further
    // than the radius to include that soft edge.
    void Disc(float cx, float cy, float radius, Rgba c) {
        for (int y = int(cy - radius - 1); y <= int(cy + radius + 1); ++y)
            for (int x = int(cx - radius - 1); x <= int(cx + radius + 1); ++x) {
                float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
                Blend(x, y, c, std::clamp(0.5f - d, 0.0f, 1.0f));
            }
    }

    // A soft glow: alpha falls off from the centre to `radius`.
    void Glow(float cx, float cy, float radius, Rgba c) {
        for (int y = int(cy - radius); y <= int(cy + radius); ++y)
            for (int x = int(cx - radius); x <= int(cx + radius); ++x) {
                // Distance as a share of the radius. The squared falloff halves nothing evenly: at
                // t = 0.5 only a quarter of the strength is left, and it reaches 0 at the rim
                // without a visible edge.
                float t = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
                if (t < 1) Blend(x, y, c, (1 - t) * (1 - t));
            }
    }

    // A filled polygon (even-odd), sampled 4 x 4 per pixel for smooth edges.
    template <std::size_t N>
    void Polygon(const float (&pts)[N][2], Rgba c) {
        // The bounding box limits the costly sampling to pixels the polygon can touch.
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
                        // Each edge that a ray from the sample crosses flips the state, and an odd
                        // number of crossings means inside. j trails i by one, so the first pass
                        // takes the closing edge from the last point to the first. The height test
                        // comes first and rules out level edges, whose yj - yi would divide by
                        // zero.
                        for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
                            float xi = pts[i][0], yi = pts[i][1], xj = pts[j][0], yj = pts[j][1];
                            if ((yi > py) != (yj > py) &&
                                px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                                in = !in;
                        }
                        hits += in;
                    }
                // The share of the 16 samples inside becomes the coverage: 8 hits blend at one
                // half.
                if (hits) Blend(x, y, c, hits / 16.0f);
            }
    }

    engine::Image image;
};

// A small, fixed generator: the same sky on every machine, so reference pictures hold.
struct Lcg {
    // Unsigned, so the multiplication wraps modulo 2^32 in the same way everywhere.
    std::uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, so the result stays below 1 and a scaled position
        // stays inside the picture.
        return float(state >> 8) / float(1u << 24);
    }
};

// Drawn at half the interface's size and shown doubled: the picture holds no detail finer than a
// star, and a quarter of the pixels keeps the start quick and the memory small.
engine::Image Sky() {
    const int w = 640, h = 360;
    Canvas c(w, h);
    // Written straight into the pixels (all opaque): this is most of the art's drawing time.
    for (int y = 0; y < h; ++y) {
        float t = float(y) / h;
        Rgba row = Mix({0.02f, 0.03f, 0.08f, 1}, {0.05f, 0.07f, 0.16f, 1}, t);
        std::uint8_t* p = c.image.Row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            // A faint violet band across the sky, the galaxy's plane.
            float d = (y - 0.35f * h - 0.25f * x) / 70.0f;
            // Strongest, at 0.5, on the line y = 126 + x / 4, which runs from row 126 at the left
            // to about 286 at the right. 70 rows away about 0.18 is left.
            float band = 0.5f * std::exp(-d * d);
            p[0] = std::uint8_t((row.r + (0.16f - row.r) * band) * 255 + 0.5f);
            p[1] = std::uint8_t((row.g + (0.1f - row.g) * band) * 255 + 0.5f);
            p[2] = std::uint8_t((row.b + (0.26f - row.b) * band) * 255 + 0.5f);
            p[3] = 255;
        }
    }
    Lcg rng{20261224u};
    for (int i = 0; i < 900; ++i) {
        // The draws are taken in a fixed order: x, y, m, then the tint below. Adding or moving one
        // changes the stars that follow.
        float x = rng.Next() * w, y = rng.Next() * h, m = rng.Next();
        // Squaring favours dim stars: m = 0.5 gives about 0.51, and only m near 1 comes close to
        // full brightness.
        float bright = 0.35f + 0.65f * m * m;
        Rgba tint = Mix({0.75f, 0.82f, 1, 1}, {1, 0.9f, 0.75f, 1}, rng.Next());
        tint.a = bright;
        // A radius of 0.35 is less than a pixel, so the star shows as partial coverage, at most
        // 0.85. About 7 in 100 stars get the larger size, and about 3 in 100 a glow too.
        c.Disc(x, y, m > 0.93f ? 0.7f : 0.35f, tint);
        if (m > 0.97f) c.Glow(x, y, 3, {0.7f, 0.8f, 1, 0.35f});
    }
    c.Glow(520, 75, 45, {0.35f, 0.45f, 0.9f, 0.18f});
    // The image is a member of a local, which a plain return would copy; the move hands over its
    // pixels.
    return std::move(c.image);
}

// A nine-slice box: corners of `radius` plus the outline stay sharp at any size.
engine::Image Box(int size, float radius, Rgba top, Rgba bottom, Rgba outline, float line) {
    Canvas c(size, size);
    c.RoundedBox(0, 0, float(size), float(size), radius, top, bottom, outline, line);
    return std::move(c.image);
}

// Painted from back to front: glow, rim, face, flame, body, fins, window. Moving a step changes
// what covers what.
engine::Image Rocket(bool glowing, float flame) {
    const int s = 100;
    Canvas c(s, s);
    if (glowing) c.Glow(50, 50, 50, {1, 0.6f, 0.2f, 0.55f});
    c.Disc(50, 50, 46, {0.95f, 0.45f, 0.1f, 1});
    c.Disc(50, 50, 42, glowing ? Rgba{1, 0.62f, 0.22f, 1} : Rgba{1, 0.55f, 0.15f, 1});
    if (flame > 0) {
        // The flame's base stays at y = 72 and only its tip moves: 0.6 puts it at 84, and 1 at 92.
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

// The launch's frames: the rocket rising on its flame up the 100 x 450 strip.
engine::Image Launch(int frame) {
    Canvas c(100, 450);
    // Each frame lifts the rocket by 60 pixels, from y = 330 in frame 0 to 30 in frame 5, so its
    // 100 rows stay within the strip.
    float y = 330 - frame * 60.0f;
    Canvas rocket(100, 100);
    engine::Image r = Rocket(false, 1);
    for (int yy = 0; yy < 100; ++yy)
        for (int x = 0; x < 100; ++x) {
            // The finished rocket is blended rather than copied, so its bytes go back to the 0..1
            // range and its clear corners leave the strip untouched.
            auto* p = r.Row(yy) + x * 4;
            c.Blend(x, int(y) + yy, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
        }
    // Six glows trail below the rocket, each 18 pixels lower and a little smaller. In frame 0 they
    // start at y = 435 and the lower ones fall off the strip, where Blend drops them.
    for (int i = 0; i < 6; ++i) c.Glow(50, y + 105 + i * 18, 14 - i, {1, 0.7f, 0.3f, 0.5f});
    return std::move(c.image);
}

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
    // The inside is filled at alpha 0.35, so what lies behind still shows through.
    c.RoundedBox(0, 0, 32, 32, 8, {0.06f, 0.08f, 0.16f, 0.35f}, {0.06f, 0.08f, 0.16f, 0.35f},
                 {0.45f, 0.55f, 0.8f, 0.9f}, 2);
    return std::move(c.image);
}

}  // namespace

// The scene builders call this before they create sprites, so whichever scene comes first pays for
// the drawing.
void RegisterInterfaceArt() {
    static bool done = false;
    if (done) return;
    done = true;
    using engine::Images;
    // A border must be at least as wide as the corner's arc, or stretching would bend it: 18
    // covers the panels' radius of 16, and 12 the buttons' 10.
    const engine::SliceBorder panelBorder{18, 18, 18, 18}, buttonBorder{12, 12, 12, 12};
    Images::Register("SpaceSky", Sky());
    Images::Register("MenuPanel",
                     Box(64, 16, {0.1f, 0.13f, 0.24f, 1.0f}, {0.06f, 0.08f, 0.16f, 1.0f},
                         {0.45f, 0.55f, 0.8f, 0.9f}, 2),
                     panelBorder);
    // Looks the same as "MenuPanel" but needs its own name: a menu that holds a "Panel" sprite
    // brings its own background, and the theme then adds no card.
    Images::Register("Panel",
                     Box(64, 16, {0.1f, 0.13f, 0.24f, 1.0f}, {0.06f, 0.08f, 0.16f, 1.0f},
                         {0.45f, 0.55f, 0.8f, 0.9f}, 2),
                     panelBorder);
    Images::Register("LanguageFrame", Frame(), {10, 10, 10, 10});
    Images::Register("FlagEnglish", Flag(false));
    Images::Register("FlagSpanish", Flag(true));
    Images::Register(
        "Button",
        Box(48, 10, {0.2f, 0.36f, 0.66f, 1}, {0.13f, 0.24f, 0.5f, 1}, {0.5f, 0.68f, 0.95f, 1}, 2),
        buttonBorder);
    // The theme finds this and the pressed image by adding the suffix to "Button", so the three
    // names must change together.
    Images::Register(
        "ButtonHover",
        Box(48, 10, {0.3f, 0.5f, 0.85f, 1}, {0.2f, 0.36f, 0.7f, 1}, {0.8f, 0.9f, 1, 1}, 2),
        buttonBorder);
    Images::Register(
        "ButtonPressed",
        Box(48, 10, {0.1f, 0.18f, 0.38f, 1}, {0.14f, 0.26f, 0.5f, 1}, {1, 0.65f, 0.25f, 1}, 3),
        buttonBorder);
    // The keyboard-selected control: an orange ring around it.
    Images::Register(
        "ButtonFocus",
        Box(48, 10, {0.25f, 0.42f, 0.75f, 1}, {0.16f, 0.3f, 0.58f, 1}, {1, 0.6f, 0.2f, 1}, 3),
        buttonBorder);
    Images::Register("InputField",
                     Box(48, 8, {0.04f, 0.05f, 0.1f, 0.95f}, {0.07f, 0.09f, 0.15f, 0.95f},
                         {0.4f, 0.48f, 0.65f, 1}, 1.5f),
                     {10, 10, 10, 10});
    Images::Register("Checkbox", Check(false, false));
    Images::Register("CheckboxOn", Check(true, false));
    Images::Register("Rocket", Rocket(false, 0));
    Images::Register("RocketGlow", Rocket(true, 0.6f));
    // The names run from "Launch0" to "Launch5", one for each step of the rise.
    for (int i = 0; i < 6; ++i) Images::Register("Launch" + std::to_string(i), Launch(i));
}

}  // namespace content
