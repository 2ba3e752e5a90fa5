// Drawing with SDL2's renderer and text with SDL2_ttf; their headers stay in this file.
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Images.h"
#include "engine/render/Screen.h"
#include "engine/render/Surfaces.h"
#include "engine/render/WindowPlacement.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"

namespace engine {
namespace {

// The renderers alive now, in creation order. The constructor appends and the destructor removes,
// so the last entry is the newest one still alive, which is what Current returns.
std::vector<Renderer*>& Live() {
    static std::vector<Renderer*> r;
    return r;
}

constexpr const char* DEFAULT_FONT = "DejaVuSans.ttf";
constexpr const char* DEFAULT_FONT_DIR = "/usr/share/fonts/truetype/dejavu";

// An empty name means the default font. A name with a slash is taken as a path as it stands; other
// names are looked up in the folder from the environment, or in the default folder when that
// variable is unset or empty.
std::string FontPath(const std::string& name) {
    const std::string file = name.empty() ? DEFAULT_FONT : name;
    if (file.find('/') != std::string::npos) return file;
    const char* dir = std::getenv("VANTOR_FONT_DIR");
    return std::string(dir && *dir ? dir : DEFAULT_FONT_DIR) + "/" + file;
}

// Maps 0..1 to 0..255 with rounding: 0.5 gives 127.5 and so 128. Values outside the range are
// clamped first, since the cast to 8 bits would wrap them around.
Uint8 Byte(float v) {
    return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// While `on` is false the rectangle means nothing and drawing is limited by the camera's area
// alone. An active clip may be empty, and then it hides what it holds.
struct Clip {
    bool on = false;
    SDL_FRect rect{};  // interface units
};

// What one camera draws, gathered from the tree and put in depth order.
enum class Kind { Sprite, Label, Input, Toggle, Slider, Flare, Picture };
// One thing to draw, with what it inherits from its panels already worked out, so that sorting and
// drawing needn't look at the tree again. The component pointer is borrowed and is good for the
// frame being drawn.
struct Item {
    int panelDepth;
    int depth;
    int control;  // 1 for controls, drawn over the widgets of their depth (their backgrounds)
    Kind kind;
    const Component* c;
    float alpha;
    Clip clip;
};

// Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx. The two
// bytes C3 A9 thus count as one character.
std::size_t CountChars(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A soft round glow, white with falling alpha, for flares without an image.
Image GlowImage() {
    const int n = 64;
    Image img(n, n, PixelFormat::Rgba8);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Pixel centres are mapped to -1..1 around the middle of the image: x = 0 gives (0.5 -
            // 32) / 32, about -0.98, and x = 63 gives about 0.98.
            float dx = (x + 0.5f - n / 2.0f) / (n / 2.0f), dy = (y + 0.5f - n / 2.0f) / (n / 2.0f);
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            std::uint8_t* p = img.Row(y) + x * 4;
            p[0] = p[1] = p[2] = 255;
            // Squaring makes the glow fade faster away from the middle: halfway out, a is 0.5 and
            // the stored alpha is 0.25 of full. From distance 1 outwards it is zero, so the
            // square's corners don't show.
            p[3] = Byte(a * a);
        }
    return img;
}

}  // namespace

// Holds the SDL objects and the caches built on them. A renderer has either a window or a surface
// to draw into, and the other pointer stays null; many methods tell the two cases apart that way.
// The textures belong to `sdl` and must go before it is replaced or destroyed, while fonts and
// cursors don't depend on it.
struct Renderer::Impl {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    bool accelerated = false;
    bool ttf = false;
    // Once set it stays set, so the pumping of events keeps reporting the close request on later
    // calls.
    bool closeRequested = false;
    bool vsync = false;
    SDL_Rect windowed{};  // where the window was before full screen
    bool unmanagedFullscreen = false;
    std::uint64_t sizeChanges = 0;
    // Counts rendered frames. Cache entries note this number when they are used, and TrimCaches
    // takes the difference as their age.
    std::uint64_t frame = 0;

    // A cached texture with its size in pixels. A null `tex` in an entry records a failed attempt.
    // For images `revision` is the image's revision, for pictures the version of the uploaded
    // frame; texts don't use it, as their key already holds what decides their look.
    struct Tex {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        std::uint64_t revision = 0;
        std::uint64_t used = 0;
    };
    std::unordered_map<std::string, Tex> images;
    std::unordered_map<std::string, Tex> texts;
    // Keyed by the address of the camera or picture surface that shows the picture, so two owners
    // of the same movie have a texture each.
    std::unordered_map<const void*, Tex> pictures;
    Tex glow;
    // Keyed by path and pixel size, because an opened font has one size. A font that couldn't be
    // opened is kept as null, which saves trying the file again for each text.
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    // Paths already reported, so a missing font is logged once and not again for each size asked
    // for.
    std::map<std::string, bool> missingFonts;
    // Cursors made from interface images, by image, hot spot and image revision: an animated
    // cursor cycles through a few of them.
    std::map<std::string, SDL_Cursor*> cursors;
    // Starts at a value that the cursor's own counter isn't expected to have, so that the first
    // Present applies the cursor.
    std::uint64_t cursorRevision = ~0ull;

    std::vector<Item> items;  // reused between frames

    // The order matters: textures go before their renderer, the renderer before the surface or
    // window it draws to, and the fonts before SDL_ttf shuts down. The video subsystem is left
    // only when there is a window, matching the one start in CreateWindow.
    ~Impl() {
        DropTextures();
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
        fonts.clear();
        for (auto& [k, c] : cursors)
            if (c) SDL_FreeCursor(c);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
        if (window) {
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        if (ttf) TTF_Quit();
    }

    // Frees the textures and empties their caches, so the next drawing makes them anew. The glow
    // is reset as well, since GlowTexture takes a non-null pointer as ready to use.
    void DropTextures() {
        for (auto* m : {&images, &texts})
            for (auto& [k, t] : *m)
                if (t.tex) SDL_DestroyTexture(t.tex);
        for (auto& [k, t] : pictures)
            if (t.tex) SDL_DestroyTexture(t.tex);
        if (glow.tex) SDL_DestroyTexture(glow.tex);
        glow = {};
        images.clear();
        texts.clear();
        pictures.clear();
    }

    // Makes a texture that is uploaded once and then only drawn. The pixels are read as four bytes
    // each in R, G, B, A order, so the image must be in Rgba8, as registered images and the glow
    // are.
    SDL_Texture* MakeTexture(const Image& img) {
        SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           img.width, img.height);
        if (!t) {
            Log::Error(fmt::format("Texture couldn't be made: {}", SDL_GetError()));
            return nullptr;
        }
        SDL_UpdateTexture(t, nullptr, img.pixels.data(), int(img.Stride()));
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    }

    // Returns the named image's texture, uploading it when it is new or its revision has changed.
    // The returned pointer refers to an entry of the map; adding other entries doesn't move it,
    // but DropTextures ends it. `border` is written only when the image was found.
    const Tex* ImageTexture(const std::string& name, SliceBorder* border) {
        auto img = Images::Find(name);
        if (!img) return nullptr;
        Tex& t = images[name];
        // A texture that failed to be made is null and is therefore tried again on the next use,
        // unlike a failed text, which stays cached.
        if (!t.tex || t.revision != img->revision) {
            if (t.tex) SDL_DestroyTexture(t.tex);
            t.tex = MakeTexture(img->image);
            t.w = img->image.width;
            t.h = img->image.height;
            t.revision = img->revision;
        }
        t.used = frame;
        if (border) *border = img->border;
        return t.tex ? &t : nullptr;
    }

    TTF_Font* Font(const std::string& name, int px) {
        const std::string path = FontPath(name);
        auto key = std::make_pair(path, px);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(path.c_str(), px);
        if (!f) {
            // The map's operator adds the path with the value false on first sight, so the error
            // is logged then and the flag is set afterwards.
            if (!missingFonts[path])
                Log::Error(fmt::format("Font '{}' couldn't be opened: {}", path, TTF_GetError()));
            missingFonts[path] = true;
        } else {
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        }
        fonts[key] = f;
        return f;
    }

    // The text as a white texture (tinted when drawn), laid out once per distinct look.
    const Tex* TextTexture(const std::string& text, const std::string& font, int px, int wrapPx,
                           TextAlign align, RenderStats& stats) {
        // The separator is a control character, which keeps neighbouring numbers apart: size 12
        // with wrap 3 can't be mistaken for size 1 with wrap 23. Colour isn't part of the key,
        // because the texture is white and the same text in two colours can share it.
        std::string key =
            fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}", font, px, wrapPx, int(align), text);
        auto it = texts.find(key);
        if (it != texts.end()) {
            it->second.used = frame;
            return it->second.tex ? &it->second : nullptr;
        }
        TTF_Font* f = Font(font, px);
        Tex t;
        // The entry is stored even when the font is missing or the text can't be laid out. The
        // failure is then remembered with a null texture, and the layout isn't repeated for every
        // frame.
        t.used = frame;
        if (f) {
            // The alignment is a setting of the shared font object, so it has to be set before
            // each layout; otherwise the last text laid out with this font would decide it.
            TTF_SetFontWrappedAlign(f, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                       : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_LEFT);
            SDL_Color white{255, 255, 255, 255};
            // The plain call draws a single line, so a text with its own line breaks takes the
            // wrapping call too. There a width of 0 means to break at newlines and nowhere else.
            bool multi = wrapPx > 0 || text.find('\n') != std::string::npos;
            SDL_Surface* s = multi ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white,
                                                                    Uint32(std::max(0, wrapPx)))
                                   : TTF_RenderUTF8_Blended(f, text.c_str(), white);
            if (s) {
                t.tex = SDL_CreateTextureFromSurface(sdl, s);
                t.w = s->w;
                t.h = s->h;
                SDL_FreeSurface(s);
                if (t.tex) SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
            }
            ++stats.textRenders;
        }
        // The copy in the map takes over the texture; the local `t` is given up here and frees
        // nothing.
        auto& slot = texts[key] = t;
        return slot.tex ? &slot : nullptr;
    }

    // Runs at the end of a frame, when no pointer into the caches is in use any more. Image
    // textures aren't trimmed; they stay until DropTextures.
    void TrimCaches() {
        // Texts not drawn for a few seconds go once the cache is large.
        if (texts.size() > 512) {
            for (auto it = texts.begin(); it != texts.end();) {
                // `used` is at most the current frame, so the unsigned difference can't wrap.
                // Texts drawn within the last 120 frames stay even when that leaves more than 512
                // entries.
                if (frame - it->second.used > 120) {
                    if (it->second.tex) SDL_DestroyTexture(it->second.tex);
                    it = texts.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto it = pictures.begin(); it != pictures.end();) {
            // Pictures can be large and their owners can vanish, so a texture goes as soon as it
            // has been left out for more than two frames, whatever the cache's size. The short
            // grace spares a new texture when a picture skips a frame.
            if (frame - it->second.used > 2) {
                if (it->second.tex) SDL_DestroyTexture(it->second.tex);
                it = pictures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Keeps one streaming texture per owner and uploads pixels when the version differs from the
    // last one uploaded. A frame without pixels, or with a side that is not within 1 to 16384,
    // gives no texture and so nothing is drawn.
    const Tex* PictureTexture(const void* owner, const PictureFrame& shown) {
        const PictureFrame* pic = &shown;
        if (!pic->rgba || pic->width <= 0 || pic->height <= 0 || pic->width > 16384 ||
            pic->height > 16384)
            return nullptr;
        Tex& t = pictures[owner];
        if (!t.tex || t.w != pic->width || t.h != pic->height) {
            if (t.tex) SDL_DestroyTexture(t.tex);
            t.tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                      pic->width, pic->height);
            t.w = pic->width;
            t.h = pic->height;
            // The inverted version differs from the version in every bit, so a new texture is sure
            // to take the upload below, even for version 0.
            t.revision = ~pic->version;
            if (t.tex) SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
        }
        if (t.tex && t.revision != pic->version) {
            // Rows are tightly packed with four bytes per pixel, so a row of a picture 640 wide is
            // 2560 bytes long.
            SDL_UpdateTexture(t.tex, nullptr, pic->rgba, pic->width * 4);
            t.revision = pic->version;
        }
        t.used = frame;
        return t.tex ? &t : nullptr;
    }

    const Tex* GlowTexture() {
        if (!glow.tex) {
            Image img = GlowImage();
            glow.tex = MakeTexture(img);
            glow.w = img.width;
            glow.h = img.height;
        }
        return glow.tex ? &glow : nullptr;
    }
};

// ---- drawing one camera ----

namespace {

// Draws the gathered items for one camera. Render fills in the camera's rectangle, the scale and
// the origin before the first call; ToPixels then turns interface units into frame pixels. Methods
// that take an SDL_FRect expect pixels, those that take a widget convert its bounds themselves.
struct Painter {
    Renderer::Impl& in;
    const ControlStyle& style;
    RenderStats& stats;
    SDL_Rect cameraRect{};
    float scale = 1, left = 0, top = 0;

    // With scale 1.5 and an origin of 0, 0, a rectangle at 100, 40 with size 200 x 20 lands at
    // 150, 60 with size 300 x 30.
    SDL_FRect ToPixels(const Rect& r) const {
        return {left + r.x * scale, top + r.y * scale, r.width * scale, r.height * scale};
    }

    // Limits drawing to the item's clip within the camera's rectangle. The clip is set anew for
    // each item, so one item's limits don't carry over to the next.
    void SetClip(const Clip& clip) {
        SDL_Rect c = cameraRect;
        if (clip.on) {
            SDL_FRect f = ToPixels({clip.rect.x, clip.rect.y, clip.rect.w, clip.rect.h});
            SDL_Rect r{int(std::floor(f.x)), int(std::floor(f.y)), int(std::ceil(f.w)),
                       int(std::ceil(f.h))};
            if (!SDL_IntersectRect(&c, &r, &c)) c = {0, 0, 0, 0};
        }
        // An empty intersection must still be passed as a rectangle without size. Passing null
        // instead would turn clipping off and show the item that should be hidden.
        if (c.w <= 0 || c.h <= 0) c = {cameraRect.x, cameraRect.y, 0, 0};
        SDL_RenderSetClipRect(in.sdl, &c);
    }

    // Fully transparent or empty rectangles are dropped before they reach SDL and don't count as
    // draw calls. Callers can therefore pass sizes that come out as zero or negative, as Frame
    // does for very small boxes.
    void Fill(const SDL_FRect& r, Color c, float alpha) {
        float a = c.a * alpha;
        if (a <= 0 || r.w <= 0 || r.h <= 0) return;
        SDL_SetRenderDrawBlendMode(in.sdl, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(in.sdl, Byte(c.r), Byte(c.g), Byte(c.b), Byte(a));
        SDL_RenderFillRectF(in.sdl, &r);
        ++stats.drawCalls;
    }

    // Draws the outline inside the rectangle, at least one pixel thick. The side strips leave out
    // the top and bottom strips; overlapping corners would be blended twice and look darker or
    // brighter when the colour is translucent.
    void Frame(const SDL_FRect& r, Color c, float alpha, float thickness) {
        float t = std::max(1.0f, std::round(thickness));
        Fill({r.x, r.y, r.w, t}, c, alpha);
        Fill({r.x, r.y + r.h - t, r.w, t}, c, alpha);
        Fill({r.x, r.y + t, t, r.h - 2 * t}, c, alpha);
        Fill({r.x + r.w - t, r.y + t, t, r.h - 2 * t}, c, alpha);
    }

    // Colour, alpha and blend mode are stored in the texture, and cached textures are shared by
    // several items. So they must be set before each Copy: a sprite drawn after a flare with the
    // same image would otherwise still be added to the screen instead of blended.
    void Tint(SDL_Texture* t, Color c, float alpha, SDL_BlendMode mode = SDL_BLENDMODE_BLEND) {
        SDL_SetTextureColorMod(t, Byte(c.r), Byte(c.g), Byte(c.b));
        SDL_SetTextureAlphaMod(t, Byte(c.a * alpha));
        SDL_SetTextureBlendMode(t, mode);
    }

    void Copy(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect& dst) {
        if (dst.w <= 0 || dst.h <= 0) return;
        SDL_RenderCopyF(in.sdl, t, src, &dst);
        ++stats.drawCalls;
    }

    // Draws the image as up to nine pieces: the source is cut at the borders in image pixels, the
    // target at the same borders times the scale.
    void Sliced(const Renderer::Impl::Tex& t, SliceBorder b, const SDL_FRect& d) {
        // Corners keep their size in interface units; they shrink together when the
        // rectangle is smaller than the two borders.
        float l = b.left * scale, r = b.right * scale, tp = b.top * scale, bt = b.bottom * scale;
        // With borders of 20 left and right at scale 1 and a target 30 wide, k is 30 / 40 = 0.75,
        // so both corners become 15 wide and nothing is left for the middle. The test for a
        // positive sum avoids a division by zero.
        if (l + r > d.w && l + r > 0) {
            float k = d.w / (l + r);
            l *= k;
            r *= k;
        }
        if (tp + bt > d.h && tp + bt > 0) {
            float k = d.h / (tp + bt);
            tp *= k;
            bt *= k;
        }
        // The cuts in the source stay at the full borders even when the target's corners shrink,
        // so a small rectangle shows whole corners made smaller, not cut-off ones.
        const int sx[4] = {0, b.left, t.w - b.right, t.w};
        const int sy[4] = {0, b.top, t.h - b.bottom, t.h};
        // Edges on whole pixels: pieces with fractional edges are rounded one by one and leave
        // a seam of one pixel between them at scales like 0.75.
        const float dx[4] = {std::round(d.x), std::round(d.x + l), std::round(d.x + d.w - r),
                             std::round(d.x + d.w)};
        const float dy[4] = {std::round(d.y), std::round(d.y + tp), std::round(d.y + d.h - bt),
                             std::round(d.y + d.h)};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                SDL_Rect s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
                // A side without a border gives a piece with no source size, and it is skipped
                // here. Pieces that have no room in the target are skipped by Copy.
                if (s.w <= 0 || s.h <= 0) continue;
                Copy(t.tex, &s, {dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]});
            }
    }

    // A sprite without an image name is a plain rectangle of its colour. Otherwise the image is
    // tinted with that colour and stretched over the bounds, or cut in nine when it has a border.
    void DrawSprite(const Sprite& s, float alpha) {
        SDL_FRect d = ToPixels(s.Bounds());
        Color c = s.GetColor();
        if (s.SpriteName().empty()) {
            Fill(d, c, alpha);
            return;
        }
        SliceBorder border;
        const auto* t = in.ImageTexture(s.SpriteName(), &border);
        if (!t) {
            // A missing image still shows where the sprite is.
            Fill(d, c, alpha);
            return;
        }
        Tint(t->tex, c, alpha);
        if (border.Any())
            Sliced(*t, border, d);
        else
            Copy(t->tex, nullptr, d);
    }

    // Text placed in `r` (pixels) by the alignments; returns where it went.
    SDL_FRect DrawText(const std::string& text, const std::string& font, int size, bool wrap,
                       TextAlign align, TextVerticalAlign valign, const SDL_FRect& r, Color c,
                       float alpha) {
        // Text is laid out at its final pixel size and copied one to one, which keeps it sharp:
        // size 20 at scale 1.5 is laid out at 30 pixels. Very small scales still ask for a size of
        // at least 1.
        int px = std::max(1, int(std::lround(size * scale)));
        // A rectangle with no width gives nothing to wrap at: the text stays on one line.
        int wrapPx = wrap && r.w >= 1 ? int(std::floor(r.w)) : 0;
        const auto* t = in.TextTexture(text, font, px, wrapPx, align, stats);
        // The empty rectangle at the left edge lets the text input put its caret there when the
        // text has no texture.
        if (!t) return {r.x, r.y, 0, 0};
        // Here the text block as a whole is placed; the lines within a wrapped block were aligned
        // when the texture was laid out. A text wider than the rectangle sticks out on the right,
        // on both sides or on the left, depending on the alignment.
        float x = align == TextAlign::Left     ? r.x
                  : align == TextAlign::Center ? r.x + (r.w - t->w) / 2
                                               : r.x + r.w - t->w;
        float y = valign == TextVerticalAlign::Top      ? r.y
                  : valign == TextVerticalAlign::Middle ? r.y + (r.h - t->h) / 2
                                                        : r.y + r.h - t->h;
        // Whole pixel positions keep the glyphs from being smeared by linear filtering. The size
        // is the texture's own, so nothing is stretched.
        SDL_FRect d{std::round(x), std::round(y), float(t->w), float(t->h)};
        Tint(t->tex, c, alpha);
        Copy(t->tex, nullptr, d);
        return d;
    }

    void DrawLabel(const Label& l, float alpha) {
        if (l.Text().empty()) return;
        DrawText(l.Text(), l.Font, l.FontSize(), l.Wrap, l.Align, l.VerticalAlign,
                 ToPixels(l.Bounds()), l.GetColor(), alpha);
    }

    // Draws from back to front: frame, selection band, text, caret. Font and size come from the
    // caption label when there is one, otherwise from the default font and the style's text size.
    void DrawInput(const TextInput& ti, float alpha) {
        SDL_FRect r = ToPixels(ti.Bounds());
        const bool selected = ti.IsSelected();
        if (selected) Frame(r, style.selection, alpha, 2 * scale);
        std::string shown = ti.Value();
        if (ti.Masked) {
            shown.clear();
            // One bullet per character, not per byte, so an accented letter of two bytes shows as
            // one bullet. The value itself isn't touched, as `shown` is a copy.
            for (std::size_t i = 0, n = CountChars(ti.Value()); i < n; ++i) shown += "\u2022";
        }
        const Label* cap = ti.Caption.Get();
        int size = cap ? cap->FontSize() : style.textSize;
        float pad = 6 * scale;
        SDL_FRect inner{r.x + pad, r.y, std::max(0.0f, r.w - 2 * pad), r.h};
        // With no text drawn, `placed` has no width, and the caret stands at the left end of the
        // inner area.
        SDL_FRect placed{inner.x, inner.y + inner.h / 2, 0, 0};
        if (!shown.empty()) {
            const std::string font = cap ? cap->Font : std::string();
            if (selected && ti.AllSelected()) {
                // The selection's band goes under the text, as wide as the text is.
                int px = std::max(1, int(std::lround(size * scale)));
                // This call measures the text. It uses the same font, size, wrap and alignment as
                // the DrawText below, so both share one cached texture and the text is laid out
                // once; if one of them changes, the band may no longer fit the text.
                if (const auto* t = in.TextTexture(shown, font, px, 0, TextAlign::Left, stats)) {
                    float h = size * scale * 1.25f;
                    Fill({inner.x, std::round(r.y + (r.h - h) / 2), float(t->w), std::round(h)},
                         style.selection, alpha);
                }
            }
            placed = DrawText(shown, font, size, false, TextAlign::Left, TextVerticalAlign::Middle,
                              inner, style.text, alpha);
        }
        // The caret blinks on real time, so it stays alive while the game is paused.
        if (selected && std::fmod(Time::RealTime(), 1.0) < 0.5) {
            float h = size * scale * 1.15f;
            float cx = placed.x + placed.w + 1;
            Fill({std::round(cx), std::round(r.y + (r.h - h) / 2),
                  std::max(1.0f, std::round(2 * scale)), std::round(h)},
                 style.text, alpha);
        }
    }

    void DrawToggle(const Toggle& t, float alpha) {
        SDL_FRect r = ToPixels(t.Bounds());
        // The box is a square as large as fits, at the left edge and centred in height. A toggle
        // of 200 x 30 pixels gets a box of 30 x 30, which leaves the rest of its width free.
        float side = std::min(r.w, r.h);
        SDL_FRect box{r.x, r.y + (r.h - side) / 2, side, side};
        Fill(box, style.fill, alpha);
        Frame(box, style.frame, alpha, 2 * scale);
        if (t.Value()) {
            // The mark leaves a quarter of the box free on each side and is half as wide as the
            // box: in a box of 30 pixels it is 15 wide and starts 7.5 in.
            float m = side * 0.25f;
            Fill({box.x + m, box.y + m, side - 2 * m, side - 2 * m}, style.accent, alpha);
        }
    }

    void DrawSlider(const Slider& s, float alpha) {
        SDL_FRect r = ToPixels(s.Bounds());
        float v = std::clamp(s.Value(), 0.0f, 1.0f);
        float th = std::max(2.0f, r.h * 0.3f);
        SDL_FRect track{r.x, r.y + (r.h - th) / 2, r.w, th};
        Fill(track, style.fill, alpha);
        Fill({track.x, track.y, track.w * v, track.h}, style.accent, alpha);
        float knob = r.h;
        // The knob is as wide as it is high and travels the width that remains, so it stays inside
        // the bounds at both ends. At 200 x 20 and value 0.5 it covers 90 to 110, and the filled
        // part of the track ends at 100, under the knob.
        float kx = r.x + v * (r.w - knob);
        SDL_FRect k{kx, r.y, knob, r.h};
        Fill(k, style.frame, alpha);
    }

    void DrawFlare(const LensFlare& f, float alpha) {
        float b = f.Brightness;
        if (b <= 0) return;
        const Renderer::Impl::Tex* t =
            f.ImageName.empty() ? in.GlowTexture() : in.ImageTexture(f.ImageName, nullptr);
        if (!t) return;
        Color c = f.GetColor();
        // Light is added to what is already drawn, so brightness scales the colour and not the
        // alpha; a value of 0.5 adds half as much light. Above 1 the picture gets no brighter,
        // because a tint can't exceed the texture's own colours.
        b = std::min(b, 1.0f);
        Tint(t->tex, {c.r * b, c.g * b, c.b * b, c.a}, alpha, SDL_BLENDMODE_ADD);
        Copy(t->tex, nullptr, ToPixels(f.Bounds()));
    }

    // Asks the source for its frame and uploads it at once if it is new, so the pixels are needed
    // only until PictureTexture returns. An empty source or a frame without pixels draws nothing
    // and leaves what lies beneath.
    void DrawPicture(const void* owner, const PictureSource& src, SDL_FRect d, bool keepAspect,
                     Color c, float alpha) {
        if (!src) return;
        const auto* t = in.PictureTexture(owner, src());
        if (!t) return;
        if (keepAspect && t->w > 0 && t->h > 0) {
            // The smaller factor makes the whole picture fit. A movie of 1920 x 800 in an area of
            // 1280 x 720 gives 0.667 and 0.9; with 0.667 it becomes 1280 x 533 and starts about 93
            // pixels down, with bands above and below.
            float k = std::min(d.w / t->w, d.h / t->h);
            float w = t->w * k, h = t->h * k;
            d = {d.x + (d.w - w) / 2, d.y + (d.h - h) / 2, w, h};
        }
        // An opaque picture replaces what is under it and its own alpha channel has no effect.
        // Blending is switched on when the tint or the panel makes the picture translucent.
        Tint(t->tex, c, alpha, SDL_BLENDMODE_NONE);
        if (c.a * alpha < 1) SDL_SetTextureBlendMode(t->tex, SDL_BLENDMODE_BLEND);
        Copy(t->tex, nullptr, d);
    }

    // The static casts rely on Gather having set the kind from the component's real type. A new
    // kind needs an entry both there and here.
    void Draw(const Item& it) {
        SetClip(it.clip);
        switch (it.kind) {
            case Kind::Sprite:
                DrawSprite(*static_cast<const Sprite*>(it.c), it.alpha);
                break;
            case Kind::Label:
                DrawLabel(*static_cast<const Label*>(it.c), it.alpha);
                break;
            case Kind::Input:
                DrawInput(*static_cast<const TextInput*>(it.c), it.alpha);
                break;
            case Kind::Toggle:
                DrawToggle(*static_cast<const Toggle*>(it.c), it.alpha);
                break;
            case Kind::Slider:
                DrawSlider(*static_cast<const Slider*>(it.c), it.alpha);
                break;
            case Kind::Flare:
                DrawFlare(*static_cast<const LensFlare*>(it.c), it.alpha);
                break;
            case Kind::Picture: {
                auto* p = static_cast<const PictureSurface*>(it.c);
                DrawPicture(p, p->Source, ToPixels(p->Bounds()), p->KeepAspect, p->GetColor(),
                            it.alpha);
                break;
            }
        }
    }
};

// Walks the active objects, carrying the panel (depth, alpha, clipping) that holds them.
void Gather(const SceneObject& o, std::uint32_t mask, int panelDepth, float alpha, Clip clip,
            std::vector<Item>& out) {
    // An inactive object hides its whole subtree, since the children are visited from here.
    if (!o.ActiveSelf()) return;
    const auto& comps = o.Components();
    for (auto& c : comps)
        if (auto* p = dynamic_cast<const Panel*>(c.get()); p && p->IsAlive()) {
            // The depth of an inner panel replaces the outer one, while alpha builds up: a panel
            // at 0.5 inside another at 0.5 gives 0.25.
            panelDepth = p->Depth();
            alpha *= p->Alpha();
            const Rect& b = p->Bounds();
            if (p->HoldsScrollView() && b.width > 0 && b.height > 0) {
                SDL_FRect r{b.x, b.y, b.width, b.height};
                // Nested scroll views show just what both let through. With an outer range of 0 to
                // 100 and an inner one of 80 to 150, x runs from 80 to 100; ranges that don't meet
                // give a width of 0 and hide the content.
                if (clip.on) {
                    float x0 = std::max(r.x, clip.rect.x), y0 = std::max(r.y, clip.rect.y);
                    float x1 = std::min(r.x + r.w, clip.rect.x + clip.rect.w);
                    float y1 = std::min(r.y + r.h, clip.rect.y + clip.rect.h);
                    r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
                }
                clip = {true, r};
            }
            break;
        }
    const int layer = o.Layer();
    // The range is tested before the shift, because shifting a 32-bit mask by a negative amount or
    // by 32 or more is undefined in C++. An object that isn't drawn still has its children
    // visited, as they may be on another layer.
    const bool drawn = layer >= 0 && layer < 32 && (mask >> layer) & 1u;
    if (drawn && alpha > 0) {
        // Controls have no depth of their own: they take the top one of their object's widgets.
        int objectDepth = 0;
        bool anyWidget = false;
        for (auto& c : comps)
            if (auto* w = dynamic_cast<const Widget*>(c.get())) {
                // The flag lets the first widget set the depth, whatever its sign. Widgets at -4
                // and -2 give -2; a plain maximum starting from 0 would wrongly give 0.
                objectDepth = anyWidget ? std::max(objectDepth, w->Depth()) : w->Depth();
                anyWidget = true;
            }
        for (auto& c : comps) {
            const Component* k = c.get();
            // Dead or disabled components aren't drawn, though their depth has already counted for
            // the controls of the object.
            if (!k->IsAlive() || !k->Enabled()) continue;
            Kind kind;
            int depth = objectDepth;
            if (auto* w = dynamic_cast<const Widget*>(k)) {
                depth = w->Depth();
                if (dynamic_cast<const LensFlare*>(k))
                    kind = Kind::Flare;
                else if (dynamic_cast<const PictureSurface*>(k))
                    kind = Kind::Picture;
                else if (dynamic_cast<const Sprite*>(k))
                    kind = Kind::Sprite;
                else if (dynamic_cast<const Label*>(k))
                    kind = Kind::Label;
                else
                    continue;
            } else if (dynamic_cast<const TextInput*>(k)) {
                kind = Kind::Input;
            } else if (dynamic_cast<const Toggle*>(k)) {
                kind = Kind::Toggle;
            } else if (dynamic_cast<const Slider*>(k)) {
                kind = Kind::Slider;
            } else {
                continue;
            }
            // A control and its background sprite can have the same depth; this 1 puts the control
            // after the sprite in the sort.
            const int control = kind == Kind::Input || kind == Kind::Toggle || kind == Kind::Slider;
            out.push_back({panelDepth, depth, control, kind, k, alpha, clip});
        }
    }
    // Children come after their parent's own items. The stable sort keeps this order for equal
    // depths, so children then lie over their parent and later siblings over earlier ones.
    for (auto& child : o.Children()) Gather(*child, mask, panelDepth, alpha, clip, out);
}

}  // namespace

// ---- the renderer ----

Renderer::Renderer(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {
    // Without SDL_ttf the renderer still works, but texts get no texture. The flag makes sure that
    // the shutdown in ~Impl answers a successful start.
    if (TTF_Init() == 0)
        _impl->ttf = true;
    else
        Log::Error(fmt::format("Text drawing is unavailable: {}", TTF_GetError()));
    Live().push_back(this);
}

Renderer::~Renderer() {
    // The hook's function holds a plain pointer to this renderer, so it has to be disconnected
    // before the object goes, or the engine's next step would call into freed memory.
    Detach();
    auto& l = Live();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

bool Renderer::VideoDriverStarted() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

Renderer* Renderer::Current() {
    return Live().empty() ? nullptr : Live().back();
}

// Draws in main memory without a window or the video subsystem. Sizes below 1 are raised to 1. On
// failure the half-built Impl frees its surface when it goes out of scope, and the caller gets
// null.
std::unique_ptr<Renderer> Renderer::CreateOffscreen(int width, int height) {
    auto impl = std::make_unique<Impl>();
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                   SDL_PIXELFORMAT_BGRA32);
    if (impl->surface) impl->sdl = SDL_CreateSoftwareRenderer(impl->surface);
    if (!impl->sdl) {
        Log::Error(fmt::format("Offscreen frame couldn't be made: {}", SDL_GetError()));
        return nullptr;
    }
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

// Tries the renderers from best to plainest: accelerated with vertical sync, accelerated without
// it, then software. Null means that no window or no renderer could be had.
std::unique_ptr<Renderer> Renderer::CreateWindow(const std::string& title, int width, int height,
                                                 bool resizable) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(fmt::format("No window can be opened: {}", SDL_GetError()));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (resizable ? SDL_WINDOW_RESIZABLE : 0);
    impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, flags);
    if (!impl->window) {
        Log::Error(fmt::format("No window can be opened: {}", SDL_GetError()));
        // ~Impl leaves the video subsystem only if there is a window, so without one the start
        // above has to be undone by hand. When just the renderer fails further down, ~Impl does
        // both.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    impl->sdl =
        SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (impl->sdl) {
        SDL_RendererInfo info{};
        // Asking for vertical sync doesn't guarantee it, so the flag is read back from the
        // renderer that was made.
        impl->vsync =
            SDL_GetRendererInfo(impl->sdl, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    } else {
        impl->sdl = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED);
    }
    // Must be noted before the software fallback, which would also make `sdl` non-null.
    impl->accelerated = impl->sdl != nullptr;
    if (!impl->sdl) impl->sdl = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->sdl) {
        Log::Error(fmt::format("The window has no renderer: {}", SDL_GetError()));
        return nullptr;
    }
    // Needed for the text events that PumpEvents passes on as typed text.
    SDL_StartTextInput();
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

bool Renderer::VSync() const {
    return _impl->vsync;
}

void Renderer::SetFullscreen(bool fullscreen) {
    Impl& in = *_impl;
    if (!in.window || fullscreen == Fullscreen()) return;
    // The place and size are read before the switch, because afterwards the window would report
    // those of the full screen.
    if (fullscreen) {
        SDL_GetWindowPosition(in.window, &in.windowed.x, &in.windowed.y);
        SDL_GetWindowSize(in.window, &in.windowed.w, &in.windowed.h);
    }
    if (SDL_SetWindowFullscreen(in.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(fmt::format("The window's full screen can't change: {}", SDL_GetError()));
    if (fullscreen) {
        in.unmanagedFullscreen = CoverDisplayWithoutWindowManager(in.window);
    } else if (in.unmanagedFullscreen && in.windowed.w > 0 && in.windowed.h > 0) {
        // Nobody else gives the window its old place and size back.
        in.unmanagedFullscreen = false;
        SDL_SetWindowSize(in.window, in.windowed.w, in.windowed.h);
        SDL_SetWindowPosition(in.window, in.windowed.x, in.windowed.y);
    }
    // The size-changed event can raise this count for the same switch as well, so readers should
    // compare it with an earlier value and not take it as a number of switches.
    ++in.sizeChanges;
}

bool Renderer::Fullscreen() const {
    // The desktop full screen flag contains the bit of ordinary full screen, so the test is true
    // for either mode.
    return _impl->window &&
           (SDL_GetWindowFlags(_impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

std::uint64_t Renderer::SizeChanges() const {
    return _impl->sizeChanges;
}

// The size in pixels of what is drawn to. On high-density displays it can be larger than the
// window's own size, which mouse positions use; PumpEvents converts between the two.
int Renderer::Width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_impl->sdl, &w, &h);
    return w;
}

int Renderer::Height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_impl->sdl, &w, &h);
    return h;
}

bool Renderer::IsWindow() const {
    return _impl->window != nullptr;
}

bool Renderer::Accelerated() const {
    return _impl->accelerated;
}

// A window is just asked for its new size and keeps its renderer. Offscreen, the frame is
// replaced, so its old content is gone until the next Render.
void Renderer::Resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (_impl->window) {
        SDL_SetWindowSize(_impl->window, width, height);
        return;
    }
    // A software renderer is bound to its surface: a new size needs both anew.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_BGRA32);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    // The new pair is complete before the old one is touched, so a failure here leaves the old
    // frame and its textures in working order.
    if (!r) {
        Log::Error(fmt::format("Offscreen frame couldn't be resized: {}", SDL_GetError()));
        if (s) SDL_FreeSurface(s);
        return;
    }
    // SDL destroys a renderer's textures along with it. Dropping them first keeps the caches from
    // holding pointers to freed textures; fonts and cursors can stay.
    _impl->DropTextures();
    SDL_DestroyRenderer(_impl->sdl);
    SDL_FreeSurface(_impl->surface);
    _impl->sdl = r;
    _impl->surface = s;
}

void Renderer::ClearCaches() {
    _impl->DropTextures();
}

// Draws one frame: the cameras in depth order, and for each its background, its picture and then
// the sorted items of the tree. Nothing is shown on a window yet; that is left to Present. The
// per-frame counters restart here.
void Renderer::Render() {
    Impl& in = *_impl;
    ++in.frame;
    _stats.cameras = 0;
    _stats.drawCalls = 0;
    _stats.textRenders = 0;
    const int fw = Width(), fh = Height();
    SDL_RenderSetViewport(in.sdl, nullptr);
    SDL_RenderSetClipRect(in.sdl, nullptr);
    const std::vector<Camera*> cameras = Camera::DrawOrder();
    // What no camera covers is black; a first camera that clears the whole frame saves that.
    const bool covered = !cameras.empty() && cameras[0]->Clear == CameraClear::SolidColor &&
                         cameras[0]->PixelArea() == PixelRect{0, 0, fw, fh};
    if (!covered) {
        SDL_SetRenderDrawBlendMode(in.sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(in.sdl, 0, 0, 0, 255);
        SDL_RenderClear(in.sdl);
    }

    std::vector<SceneObject*> roots;
    if (Engine::HasCurrent()) roots = Engine::Current().Roots();
    for (Camera* cam : cameras) {
        PixelRect a = cam->PixelArea();
        if (a.width <= 0 || a.height <= 0) continue;
        ++_stats.cameras;
        Painter p{in, _style, _stats};
        p.cameraRect = {a.x, a.y, std::min(a.width, fw - a.x), std::min(a.height, fh - a.y)};
        // The height alone decides the scale, and the width is centred. An area of 1920 x 1080
        // gives scale 1.5 and a left edge of 0. An area of 1024 x 768 gives about 1.067, a scaled
        // width of about 1365 and a left edge of about -171, so both sides are cut off.
        p.scale = float(a.height) / INTERFACE_HEIGHT;
        p.left = a.x + (a.width - INTERFACE_WIDTH * p.scale) / 2;
        p.top = float(a.y);
        // The clear and the picture below aren't items and set no clip of their own, so the
        // camera's rectangle has to be set for them here.
        SDL_RenderSetClipRect(in.sdl, &p.cameraRect);
        if (cam->Clear == CameraClear::SolidColor) {
            const Color& b = cam->Background;
            // Without blending, the background replaces what lower cameras drew, even if its alpha
            // is below 1.
            SDL_SetRenderDrawBlendMode(in.sdl, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(in.sdl, Byte(b.r), Byte(b.g), Byte(b.b), Byte(b.a));
            SDL_RenderFillRect(in.sdl, &p.cameraRect);
            ++_stats.drawCalls;
        }
        if (cam->Picture)
            p.DrawPicture(cam, cam->Picture,
                          {float(a.x), float(a.y), float(a.width), float(a.height)}, true,
                          Color::White(), 1.0f);
        // An empty mask can match no layer, so the walk through the tree is saved. The background
        // and the picture have been drawn by then.
        if (cam->CullingMask == 0) continue;
        in.items.clear();
        for (auto* root : roots) Gather(*root, cam->CullingMask, 0, 1.0f, Clip{}, in.items);
        // Panel depth decides first, then widget depth, then control after widget. An item at
        // depth -3 in a panel at depth 1 thus lies over an item at depth 5 in a panel at depth 0.
        // Equal items must keep their tree order, which an unstable sort wouldn't ensure and could
        // change from frame to frame.
        std::stable_sort(in.items.begin(), in.items.end(), [](const Item& x, const Item& y) {
            if (x.panelDepth != y.panelDepth) return x.panelDepth < y.panelDepth;
            if (x.depth != y.depth) return x.depth < y.depth;
            return x.control < y.control;
        });
        for (const Item& it : in.items) p.Draw(it);
    }
    SDL_RenderSetClipRect(in.sdl, nullptr);
    // SDL gathers draw commands; the flush carries them out now, so that an offscreen surface
    // holds the finished frame.
    SDL_RenderFlush(in.sdl);
    in.TrimCaches();
    _stats.cachedTexts = int(in.texts.size());
}

// Shows the rendered frame on the window and brings the mouse cursor up to date first. Offscreen
// there is nothing to show.
void Renderer::Present() {
    Impl& in = *_impl;
    if (!in.window) return;
    // Cursor work is done just when the cursor's counter has moved, not on each frame.
    if (in.cursorRevision != Cursor::Revision()) {
        in.cursorRevision = Cursor::Revision();
        SDL_ShowCursor(Cursor::Visible() ? SDL_ENABLE : SDL_DISABLE);
        SDL_Cursor* shown = nullptr;
        if (auto img = Images::Find(Cursor::ImageName())) {
            const Image& im = img->image;
            Vector2 hs = Cursor::HotSpot();
            // The hot spot has to lie within the image: in an image 32 wide, 40 becomes 31 and -5
            // becomes 0.
            int hx = std::clamp(int(hs.x), 0, im.width - 1),
                hy = std::clamp(int(hs.y), 0, im.height - 1);
            std::string key = fmt::format("{}\x1f{}\x1f{}\x1f{}", img->name, hx, hy, img->revision);
            auto it = in.cursors.find(key);
            if (it == in.cursors.end()) {
                SDL_Cursor* made = nullptr;
                // The surface borrows the image's pixels instead of copying them, which is why the
                // const is cast away; they are only read. The cursor keeps its own copy, so the
                // surface can be freed right after.
                SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
                    const_cast<std::uint8_t*>(im.pixels.data()), im.width, im.height, 32,
                    int(im.Stride()), SDL_PIXELFORMAT_RGBA32);
                if (s) {
                    made = SDL_CreateColorCursor(s, hx, hy);
                    SDL_FreeSurface(s);
                }
                // A failed cursor is stored as null too. It isn't tried again for the same key,
                // and the system's default cursor is shown in its place.
                it = in.cursors.emplace(key, made).first;
            }
            shown = it->second;
        }
        SDL_SetCursor(shown ? shown : SDL_GetDefaultCursor());
    }
    SDL_RenderPresent(in.sdl);
}

namespace {
// Letters, digits and F1 to F12 are mapped by their distance from the first key: SDLK_c is 2 past
// SDLK_a and becomes Key::A + 2. This needs the matching values of Key to follow one another
// without gaps. Keys not listed give none, and PumpEvents ignores them.
std::optional<Key> KeyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_KP_ENTER:
            return Key::KeypadEnter;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_RCTRL:
            return Key::RightControl;
        case SDLK_LALT:
            return Key::LeftAlt;
        case SDLK_RALT:
            return Key::RightAlt;
        default:
            return std::nullopt;
    }
}
}  // namespace

// Empties SDL's event queue into Input. Returns false once closing was requested; events queued
// behind the request are still handled.
bool Renderer::PumpEvents() {
    Impl& in = *_impl;
    if (!in.window) return !in.closeRequested;
    // Goes from window units to frame pixels and on to the main camera's interface units. In a
    // window 1280 x 720 with a frame of 2560 x 1440, x = 640 is pixel 1280 and, for a camera
    // filling the frame, 640 in the interface. The lower bounds of 1 avoid a division by zero.
    auto toInterface = [&](int wx, int wy) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(in.window, &ww, &wh);
        Vector2 px{float(wx) * Width() / std::max(1, ww), float(wy) * Height() / std::max(1, wh)};
        Camera* cam = Camera::Main();
        // Without a camera there is no area to centre in, so positions are scaled by the frame's
        // height from its top left corner.
        if (!cam)
            return Vector2{px.x * INTERFACE_HEIGHT / std::max(1, Height()),
                           px.y * INTERFACE_HEIGHT / std::max(1, Height())};
        return cam->ScreenToInterface(px);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                in.closeRequested = true;
                break;
            case SDL_MOUSEMOTION:
                Input::MoveMouse(toInterface(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                        : e.button.button == SDL_BUTTON_RIGHT  ? 1
                        : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                               : -1;
                // Buttons other than left, right and middle are ignored.
                if (b < 0) break;
                // The mouse is moved first so that the press or release counts at the event's own
                // position, even if no motion event came before it.
                Input::MoveMouse(toInterface(e.button.x, e.button.y));
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    Input::PressMouse(b);
                else
                    Input::ReleaseMouse(b);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // A held key counts as one press. Repeated characters still arrive, as they come
                // as text events.
                if (e.key.repeat) break;
                if (auto k = KeyOf(e.key.keysym.sym)) {
                    if (e.type == SDL_KEYDOWN)
                        Input::PressKey(*k);
                    else
                        Input::ReleaseKey(*k);
                }
                break;
            case SDL_TEXTINPUT:
                Input::TypeText(e.text.text);
                break;
            case SDL_MOUSEWHEEL: {
                float dx = float(e.wheel.x), dy = float(e.wheel.y);
                // SDL reports a reversed wheel direction with the signs turned round; negating
                // both values gives the same meaning for either setting.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
                Input::Scroll({dx, dy});
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are fractions of the window; the mouse the touch also
                // produces is left as it is (SDL sends it separately).
                int ww = 1, wh = 1;
                SDL_GetWindowSize(in.window, &ww, &wh);
                // SDL's finger ids have 64 bits. The mask keeps the lower 31, so the id fits an
                // int and isn't negative, and the same finger keeps the same id from touch to
                // lift.
                int id = int(e.tfinger.fingerId & 0x7fffffff);
                Input::SetTouchSupported(true);
                if (e.type == SDL_FINGERUP)
                    Input::LiftTouch(id);
                else
                    Input::SetTouch(id, toInterface(int(e.tfinger.x * float(ww)),
                                                    int(e.tfinger.y * float(wh))));
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ++in.sizeChanges;
                break;
            default:
                break;
        }
    }
    return !in.closeRequested;
}

// One turn of the main loop. Events come first so that the step sees the newest input; the step
// calls Render through the hook, and Present then shows the result. False means that the loop
// should end.
bool Renderer::RunFrame(Engine& engine, float realDelta) {
    if (!PumpEvents()) return false;
    // The hook is made on the first frame and again after Detach, so callers needn't attach by
    // hand.
    if (!_hook.Connected()) AttachTo(engine);
    engine.Step(realDelta);
    Present();
    // Both are asked again after the step, since the program may have requested the end during it.
    return !engine.QuitRequested() && !_impl->closeRequested;
}

void Renderer::AttachTo(Engine& engine) {
    // The function keeps a plain pointer to this renderer, which therefore has to stay at its
    // address while attached.
    _hook = engine.AddHook(FramePhase::Render, [this] { Render(); });
}

void Renderer::Detach() {
    _hook.Disconnect();
}

namespace {
// Cuts an area down to the frame. In a frame 100 wide, x = -10 with width 50 runs from 0 to 40, so
// the width becomes 40 and not 50. An area wholly outside gets no width or no height, which
// callers test for.
SDL_Rect Clamped(PixelRect area, int fw, int fh) {
    int x0 = std::clamp(area.x, 0, fw), y0 = std::clamp(area.y, 0, fh);
    int x1 = std::clamp(area.x + area.width, 0, fw), y1 = std::clamp(area.y + area.height, 0, fh);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
}  // namespace

// Lends the pixels to `use` for the length of the call; the view must not be kept. Offscreen it
// points straight into the surface without a copy, while a window's frame is read back first. If
// the area is empty or the reading fails, `use` isn't called.
void Renderer::ViewPixels(PixelRect area, const std::function<void(const ImageView&)>& use) const {
    SDL_Surface* s = _impl->surface;
    if (!s) {
        Image copy = ReadPixels(area, PixelFormat::Bgrx8);
        if (!copy.Empty()) use(copy.View());
        return;
    }
    SDL_Rect r = Clamped(area, s->w, s->h);
    if (r.w <= 0 || r.h <= 0) return;
    // Drawing commands may still be waiting in SDL, and the surface is read directly here, without
    // a call that would carry them out.
    SDL_RenderFlush(_impl->sdl);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    // The address is taken after locking, as SDL vouches for a surface's pixels only while it is
    // locked when it needs locking.
    const auto* base = static_cast<const std::uint8_t*>(s->pixels);
    // The view starts at the area's first pixel but keeps the surface's full row length. With a
    // pitch of 400, the area at x = 10, y = 2 starts at byte 2 * 400 + 10 * 4 = 840.
    use({base + std::size_t(r.y) * s->pitch + std::size_t(r.x) * 4, r.w, r.h, std::size_t(s->pitch),
         PixelFormat::Bgrx8});
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

// Copies part of the frame in the wanted format; SDL converts from whatever the frame uses. The
// result has the size of the clamped area, which can be smaller than the one asked for, and is
// empty when nothing remains or the reading fails. A window should be read before Present, after
// which SDL no longer promises the frame's content.
Image Renderer::ReadPixels(PixelRect area, PixelFormat format) const {
    SDL_Rect r = Clamped(area, Width(), Height());
    if (r.w <= 0 || r.h <= 0) return {};
    Image img(r.w, r.h, format);
    // Formats other than Rgb8 and Rgba8 are read as four bytes in B, G, R, A order.
    Uint32 f = format == PixelFormat::Rgb8    ? SDL_PIXELFORMAT_RGB24
               : format == PixelFormat::Rgba8 ? SDL_PIXELFORMAT_RGBA32
                                              : SDL_PIXELFORMAT_BGRA32;
    if (SDL_RenderReadPixels(_impl->sdl, &r, f, img.pixels.data(), int(img.Stride())) != 0) {
        Log::Error(fmt::format("The frame couldn't be read back: {}", SDL_GetError()));
        return {};
    }
    return img;
}

Image Renderer::ReadFrame(PixelFormat format) const {
    return ReadPixels({0, 0, Width(), Height()}, format);
}

}  // namespace engine
