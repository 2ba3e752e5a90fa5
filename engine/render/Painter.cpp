// Painting one frame: every active camera in depth order, each drawing its part of the scene
// with a painter for every kind of widget.
#include "engine/render/Painter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/DrawList.h"
#include "engine/render/DrawOps.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Surfaces.h"
#include "engine/render/TextureCache.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"

namespace engine {
namespace {

// Below this many pixels a scaled copy costs too little to keep a prepared one.
constexpr int PREPARE_MIN_PIXELS = 32 * 32;

struct Painter {
    std::vector<DrawOp>& ops;
    TextureCache& cache;
    const ControlStyle& style;
    RenderStats& stats;
    // On the software renderer a scaled copy costs several plain ones: large scaled pieces are
    // prepared at their drawn size (TextureCache::PreparedTexture).
    bool prepareScaled = false;
    SDL_Rect cameraRect{};
    SDL_Rect clipRect{};  // as last set
    float scale = 1, left = 0, top = 0;

    SDL_FRect ToPixels(const Rect& r) const {
        return {left + r.x * scale, top + r.y * scale, r.width * scale, r.height * scale};
    }

    void SetClip(const DrawClip& clip) {
        SDL_Rect c = cameraRect;
        if (clip.on) {
            SDL_FRect f = ToPixels({clip.x, clip.y, clip.w, clip.h});
            SDL_Rect r{int(std::floor(f.x)), int(std::floor(f.y)), int(std::ceil(f.w)),
                       int(std::ceil(f.h))};
            if (!SDL_IntersectRect(&c, &r, &c)) c = {0, 0, 0, 0};
        }
        if (c.w <= 0 || c.h <= 0) c = {cameraRect.x, cameraRect.y, 0, 0};
        ClipTo(c);
    }

    void ClipTo(const SDL_Rect& c) {
        DrawOp op;
        op.kind = DrawOp::Kind::Clip;
        op.rect = c;
        ops.push_back(op);
        clipRect = c;
    }

    // Whether `r` reaches into the clip rectangle: what lies wholly outside it (a dialog kept out
    // of view, a list's hidden rows) is not handed to SDL at all.
    bool Visible(const SDL_FRect& r) const {
        return r.x < clipRect.x + clipRect.w && r.x + r.w > clipRect.x &&
               r.y < clipRect.y + clipRect.h && r.y + r.h > clipRect.y;
    }

    void Fill(const SDL_FRect& r, Color c, float alpha) {
        float a = c.a * alpha;
        if (a <= 0 || r.w <= 0 || r.h <= 0 || !Visible(r)) return;
        DrawOp op;
        op.kind = DrawOp::Kind::Fill;
        op.blend = SDL_BLENDMODE_BLEND;
        op.colour = {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(a)};
        op.to = r;
        ops.push_back(op);
        ++stats.drawCalls;
    }

    void Frame(const SDL_FRect& r, Color c, float alpha, float thickness) {
        float t = std::max(1.0f, std::round(thickness));
        Fill({r.x, r.y, r.w, t}, c, alpha);
        Fill({r.x, r.y + r.h - t, r.w, t}, c, alpha);
        Fill({r.x, r.y + t, t, r.h - 2 * t}, c, alpha);
        Fill({r.x + r.w - t, r.y + t, t, r.h - 2 * t}, c, alpha);
    }

    // How the next copy is tinted and blended.
    SDL_Color tint{255, 255, 255, 255};
    SDL_BlendMode tintBlend = SDL_BLENDMODE_BLEND;

    void Tint(Color c, float alpha, SDL_BlendMode mode = SDL_BLENDMODE_BLEND) {
        tint = {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a * alpha)};
        tintBlend = mode;
    }

    void Copy(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect& dst) {
        if (dst.w <= 0 || dst.h <= 0 || !Visible(dst)) return;
        DrawOp op;
        op.kind = DrawOp::Kind::Copy;
        op.texture = t;
        op.stamp = TextureStampOf(t);
        op.blend = tintBlend;
        op.colour = tint;
        op.wholeSource = src == nullptr;
        if (src) op.rect = *src;
        op.to = dst;
        ops.push_back(op);
        ++stats.drawCalls;
    }

    // The piece `src` of image `name` drawn over `dst`: through a copy prepared at its size when it
    // is scaled and large, else scaled as it is drawn.
    void CopyPiece(const std::string& name, const CachedTexture& t, const SDL_Rect& src,
                   const SDL_FRect& dst, Color c, float alpha) {
        if (dst.w <= 0 || dst.h <= 0 || !Visible(dst)) return;
        // SDL's software renderer draws a rectangle at its whole-pixel size.
        const int w = int(dst.w), h = int(dst.h);
        const CachedTexture* prepared = nullptr;
        const SDL_Color tint{ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), 255};
        if (prepareScaled && (w != src.w || h != src.h) && w * h >= PREPARE_MIN_PIXELS)
            prepared = cache.PreparedTexture(name, t, src, w, h, tint);
        if (!prepared) {
            // A large opaque piece at full strength wholly inside the clip replaces what is under
            // it: drawn so, SDL scales it straight into the frame, where a blend goes through a
            // scaled copy of the piece's drawn size made and freed for the call.
            const bool inside = dst.x >= clipRect.x && dst.y >= clipRect.y &&
                                dst.x + dst.w <= clipRect.x + clipRect.w &&
                                dst.y + dst.h <= clipRect.y + clipRect.h;
            const bool replaces = prepareScaled && w * h >= PREPARE_MIN_PIXELS && inside &&
                                  c.a * alpha >= 1 && cache.LookOf(name, src).opaque;
            Tint(c, alpha, replaces ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            Copy(replaces ? cache.InFrameFormat(name, t).tex : t.tex, &src, dst);
            return;
        }
        // The prepared copy holds the tint; an opaque piece drawn at full strength replaces what
        // is under it: a plain copy.
        const bool replaces = c.a * alpha >= 1 && cache.LookOf(name, src).opaque;
        Tint({1, 1, 1, c.a}, alpha, replaces ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        Copy(prepared->tex, nullptr, {dst.x, dst.y, float(w), float(h)});
    }

    void Sliced(const std::string& name, const CachedTexture& t, SliceBorder b, const SDL_FRect& d,
                Color c, float alpha) {
        // Corners keep their size in interface units; they shrink together when the
        // rectangle is smaller than the two borders.
        float l = b.left * scale, r = b.right * scale, tp = b.top * scale, bt = b.bottom * scale;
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
                if (s.w <= 0 || s.h <= 0) continue;
                SDL_FRect piece{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                if (i == 1 && j == 1)
                    SliceCentre(name, t, s, piece, c, alpha);
                else
                    CopyPiece(name, t, s, piece, c, alpha);
            }
    }

    // The middle of a nine-slice, the largest piece: one colour throughout is a fill.
    void SliceCentre(const std::string& name, const CachedTexture& t, const SDL_Rect& s,
                     const SDL_FRect& d, Color c, float alpha) {
        const TextureCache::PieceLook look = cache.LookOf(name, s);
        if (look.flat) {
            Fill(d,
                 {c.r * look.colour.r / 255.0f, c.g * look.colour.g / 255.0f,
                  c.b * look.colour.b / 255.0f, c.a * look.colour.a / 255.0f},
                 alpha);
            return;
        }
        CopyPiece(name, t, s, d, c, alpha);
    }

    void DrawSprite(const Sprite& s, float alpha) {
        SDL_FRect d = ToPixels(s.Bounds());
        Color c = s.GetColor();
        if (s.SpriteName().empty()) {
            Fill(d, c, alpha);
            return;
        }
        SliceBorder border;
        const auto* t = cache.ImageTexture(s.SpriteName(), &border);
        if (!t) {
            // A missing image still shows where the sprite is.
            Fill(d, c, alpha);
            return;
        }
        if (border.Any())
            Sliced(s.SpriteName(), *t, border, d, c, alpha);
        else
            CopyPiece(s.SpriteName(), *t, {0, 0, t->w, t->h}, d, c, alpha);
    }

    // Text placed in `r` (pixels) by the alignments; returns where it went.
    SDL_FRect DrawText(const std::string& text, const std::string& font, int size, bool wrap,
                       TextAlign align, TextVerticalAlign valign, const SDL_FRect& r, Color c,
                       float alpha) {
        int px = std::max(1, int(std::lround(size * scale)));
        // A rectangle with no width gives nothing to wrap at: the text stays on one line.
        int wrapPx = wrap && r.w >= 1 ? int(std::floor(r.w)) : 0;
        const auto* t = cache.TextTexture(text, font, px, wrapPx, align, stats);
        if (!t) return {r.x, r.y, 0, 0};
        float x = align == TextAlign::Left     ? r.x
                  : align == TextAlign::Center ? r.x + (r.w - t->w) / 2
                                               : r.x + r.w - t->w;
        float y = valign == TextVerticalAlign::Top      ? r.y
                  : valign == TextVerticalAlign::Middle ? r.y + (r.h - t->h) / 2
                                                        : r.y + r.h - t->h;
        SDL_FRect d{std::round(x), std::round(y), float(t->w), float(t->h)};
        Tint(c, alpha);
        Copy(t->tex, nullptr, d);
        return d;
    }

    void DrawLabel(const Label& l, float alpha) {
        if (l.Text().empty()) return;
        DrawText(l.Text(), l.Font, l.FontSize(), l.Wrap, l.Align, l.VerticalAlign,
                 ToPixels(l.Bounds()), l.GetColor(), alpha);
    }

    // A text input: its frame while focused, the text scrolled to keep the caret in view and
    // cut at the box's padding, the selection's band under it and the caret (blinking on real
    // time, so it stays alive while the game is paused, and shown at once after each move).
    void DrawInput(const TextInput& ti, float alpha) {
        SDL_FRect r = ToPixels(ti.Bounds());
        const bool focused = ti.IsSelected();
        if (focused) Frame(r, style.selection, alpha, 2 * scale);
        const Label* cap = ti.Caption.Get();
        const int size = cap ? cap->FontSize() : style.textSize;
        const std::string font = cap ? cap->Font : std::string();
        const int px = std::max(1, int(std::lround(size * scale)));
        const std::string shown = ti.ShownText();
        // Edges measured at the size drawn, so the caret sits where the glyphs end.
        ti.LayOut(font + '\x1f' + std::to_string(px), [&](std::size_t bytes) {
            return float(cache.TextWidth(shown.substr(0, bytes), font, px)) / scale;
        });
        SDL_FRect inner = ToPixels(ti.TextArea());
        auto xOf = [&](std::size_t offset) {
            return inner.x + (ti.EdgeX(ti.CharIndex(offset)) - ti.ScrollOffset()) * scale;
        };
        const float lineH = size * scale * 1.25f;
        const float lineY = std::round(r.y + (r.h - lineH) / 2);

        // Inside a camera a clip is always set.
        const SDL_Rect outer = clipRect;
        SDL_Rect box{int(std::floor(inner.x)), int(std::floor(r.y)), int(std::ceil(inner.w)),
                     int(std::ceil(r.h))};
        SDL_Rect cut = box;
        if (!SDL_IntersectRect(&outer, &box, &cut)) cut = {box.x, box.y, 0, 0};
        // A caret at the very end stands just past the text: the cut leaves it room.
        cut.w += int(std::ceil(2 * scale));
        ClipTo(cut);

        auto [begin, end] = ti.Selection();
        if (focused && begin != end) {
            float x0 = xOf(begin), x1 = xOf(end);
            Fill({std::round(x0), lineY, std::round(x1) - std::round(x0), std::round(lineH)},
                 style.selection, alpha);
        }
        if (!shown.empty()) {
            SDL_FRect from{inner.x - ti.ScrollOffset() * scale, inner.y,
                           std::max(inner.w, ti.EdgeX(ti.CharIndex(ti.Value().size())) * scale),
                           inner.h};
            DrawText(shown, font, size, false, TextAlign::Left, TextVerticalAlign::Middle, from,
                     style.text, alpha);
        }
        if (focused && std::fmod(Time::RealTime() - ti.CaretMovedAt(), 1.0) < 0.5) {
            float h = size * scale * 1.15f;
            Fill({std::round(xOf(ti.Caret())), std::round(r.y + (r.h - h) / 2),
                  std::max(1.0f, std::round(2 * scale)), std::round(h)},
                 style.text, alpha);
        }
        ClipTo(outer);
    }

    void DrawToggle(const Toggle& t, float alpha) {
        SDL_FRect r = ToPixels(t.Bounds());
        float side = std::min(r.w, r.h);
        SDL_FRect box{r.x, r.y + (r.h - side) / 2, side, side};
        Fill(box, style.fill, alpha);
        Frame(box, style.frame, alpha, 2 * scale);
        if (t.Value()) {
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
        float kx = r.x + v * (r.w - knob);
        SDL_FRect k{kx, r.y, knob, r.h};
        Fill(k, style.frame, alpha);
    }

    void DrawFlare(const LensFlare& f, float alpha) {
        float b = f.Brightness;
        if (b <= 0) return;
        const CachedTexture* t =
            f.ImageName.empty() ? cache.GlowTexture() : cache.ImageTexture(f.ImageName, nullptr);
        if (!t) return;
        Color c = f.GetColor();
        b = std::min(b, 1.0f);
        Tint({c.r * b, c.g * b, c.b * b, c.a}, alpha, SDL_BLENDMODE_ADD);
        Copy(t->tex, nullptr, ToPixels(f.Bounds()));
    }

    void DrawPicture(const void* owner, const PictureSource& src, SDL_FRect d, bool keepAspect,
                     Color c, float alpha) {
        if (!src) return;
        const auto* t = cache.PictureTexture(owner, src());
        if (!t) return;
        if (keepAspect && t->w > 0 && t->h > 0) {
            float k = std::min(d.w / t->w, d.h / t->h);
            float w = t->w * k, h = t->h * k;
            d = {d.x + (d.w - w) / 2, d.y + (d.h - h) / 2, w, h};
        }
        Tint(c, alpha, c.a * alpha < 1 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        Copy(t->tex, nullptr, d);
    }

    void Draw(const DrawItem& it) {
        SetClip(it.clip);
        switch (it.kind) {
            case DrawKind::Sprite:
                DrawSprite(*static_cast<const Sprite*>(it.c), it.alpha);
                break;
            case DrawKind::Label:
                DrawLabel(*static_cast<const Label*>(it.c), it.alpha);
                break;
            case DrawKind::Input:
                DrawInput(*static_cast<const TextInput*>(it.c), it.alpha);
                break;
            case DrawKind::Toggle:
                DrawToggle(*static_cast<const Toggle*>(it.c), it.alpha);
                break;
            case DrawKind::Slider:
                DrawSlider(*static_cast<const Slider*>(it.c), it.alpha);
                break;
            case DrawKind::Flare:
                DrawFlare(*static_cast<const LensFlare*>(it.c), it.alpha);
                break;
            case DrawKind::Picture: {
                auto* p = static_cast<const PictureSurface*>(it.c);
                DrawPicture(p, p->Source, ToPixels(p->Bounds()), p->KeepAspect, p->GetColor(),
                            it.alpha);
                break;
            }
        }
    }
};

}  // namespace

Uint8 ColorByte(float v) {
    return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

void PaintCameras(std::vector<DrawOp>& ops, TextureCache& cache, const ControlStyle& style,
                  RenderStats& stats, std::vector<DrawItem>& items, int fw, int fh,
                  bool prepareScaled) {
    ops.clear();
    ops.push_back({});  // no clip
    std::vector<Camera*> cameras = Camera::DrawOrder();
    // A camera that clears the whole frame hides every camera drawn before it (the movie over the
    // scene): those are not drawn at all. What no camera covers is black.
    bool covered = false;
    for (std::size_t i = cameras.size(); i-- > 0;)
        if (cameras[i]->Clear == CameraClear::SolidColor &&
            cameras[i]->PixelArea() == PixelRect{0, 0, fw, fh}) {
            cameras.erase(cameras.begin(), cameras.begin() + std::ptrdiff_t(i));
            covered = true;
            break;
        }
    if (!covered) {
        DrawOp clear;
        clear.kind = DrawOp::Kind::Clear;
        clear.colour = {0, 0, 0, 255};
        ops.push_back(clear);
    }

    std::vector<SceneObject*> roots;
    if (Engine::HasCurrent()) roots = Engine::Current().Roots();
    for (Camera* cam : cameras) {
        PixelRect a = cam->PixelArea();
        if (a.width <= 0 || a.height <= 0) continue;
        ++stats.cameras;
        Painter p{ops, cache, style, stats, prepareScaled};
        p.cameraRect = {a.x, a.y, std::min(a.width, fw - a.x), std::min(a.height, fh - a.y)};
        p.scale = float(a.height) / INTERFACE_HEIGHT;
        p.left = a.x + (a.width - INTERFACE_WIDTH * p.scale) / 2;
        p.top = float(a.y);
        p.ClipTo(p.cameraRect);
        if (cam->Clear == CameraClear::SolidColor) {
            const Color& b = cam->Background;
            DrawOp fill;
            fill.kind = DrawOp::Kind::FillRect;
            fill.colour = {ColorByte(b.r), ColorByte(b.g), ColorByte(b.b), ColorByte(b.a)};
            fill.rect = p.cameraRect;
            ops.push_back(fill);
            ++stats.drawCalls;
        }
        if (cam->Picture)
            p.DrawPicture(cam, cam->Picture,
                          {float(a.x), float(a.y), float(a.width), float(a.height)}, true,
                          Color::White(), 1.0f);
        if (cam->CullingMask == 0) continue;
        items.clear();
        for (auto* root : roots) GatherDrawItems(*root, cam->CullingMask, items);
        SortDrawItems(items);
        for (const DrawItem& it : items) p.Draw(it);
    }
}

}  // namespace engine
