#pragma once
// The renderer's textures, kept between frames: interface images (remade when an image is
// registered again), texts laid out with SDL2_ttf (bounded by bytes, least recently drawn out
// first), movie pictures (dropped two frames after their last use), the built-in glow, the
// picture of what stayed the same (KeptLayer), and the opened fonts. Each texture is stamped
// whenever its pixels change (StampTexture). Only the renderer's own files include this
// header: it names SDL's types.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/render/Camera.h"
#include "engine/render/DrawOps.h"
#include "engine/render/Images.h"
#include "engine/widgets/Label.h"

namespace engine {

struct RenderStats;

struct CachedTexture {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    std::uint64_t revision = 0;
    std::uint64_t used = 0;
    Uint32 format = 0;  // a movie picture's
};

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The renderer textures are made for; a new one drops every texture of the old.
    void Bind(SDL_Renderer* sdl);
    // A new frame: what is used from now on counts as used in it.
    void BeginFrame() { ++_frame; }
    // Drops what has not been used lately; called once a frame, after drawing.
    void Trim();
    // Drops every texture (fonts stay open).
    void DropTextures();
    // Drops every texture and closes the fonts, before the renderer and SDL2_ttf go.
    void Release();

    // The image's texture, its border in `border` when asked; none for an unknown image.
    const CachedTexture* ImageTexture(const std::string& name, SliceBorder* border);
    // The text as a white texture (tinted when drawn), laid out once per distinct look; a text
    // laid out anew counts in `stats.textRenders`.
    const CachedTexture* TextTexture(const std::string& text, const std::string& font, int px,
                                     int wrapPx, TextAlign align, RenderStats& stats);
    // The width in pixels of the text drawn on one line, as TextTexture draws it; 0 when the
    // font can't be opened.
    int TextWidth(const std::string& text, const std::string& font, int px);
    // A piece of an image (all of it, or a piece of a nine-slice) prepared at the size it is
    // drawn at and in its tint, so that drawing it is a plain copy, not a scaled and tinted one;
    // remade when the image, the size or the tint changes. Only once the same look was asked in
    // an earlier frame: a piece whose size or tint changes every frame (a tween) is drawn as it
    // is. None until then, or when it can't be made.
    const CachedTexture* PreparedTexture(const std::string& name, const CachedTexture& image,
                                         const SDL_Rect& piece, int w, int h, SDL_Color tint);
    // The image's texture in the frame's format when that is known (the software renderer), for
    // a copy that replaces what is under it (no blending, so either format draws the same
    // pixels): SDL scales it straight into the frame. `image` itself otherwise.
    const CachedTexture& InFrameFormat(const std::string& name, const CachedTexture& image);
    // What the piece of an image holds: one colour throughout (given in `colour`), or no
    // transparency; worked out once per image revision.
    struct PieceLook {
        bool flat = false;
        bool opaque = false;
        SDL_Color colour{};
    };
    PieceLook LookOf(const std::string& name, const SDL_Rect& piece);

    // The pixel format of the frame drawn into, when pictures should be kept in it (the software
    // renderer); SDL_PIXELFORMAT_UNKNOWN keeps them as they come.
    void SetFrameFormat(Uint32 format) { _frameFormat = format; }
    // The owner's movie picture, uploaded when its version changed.
    const CachedTexture* PictureTexture(const void* owner, const PictureFrame& shown);
    const CachedTexture* GlowTexture();
    // The picture of what stayed the same between frames; dropped with the textures.
    KeptLayer& Layer() { return _layer; }

    std::size_t TextCount() const { return _texts.size(); }
    // What the cached texts hold (their pixels and a little per text), and its bound: past it
    // the texts drawn longest ago go, never one drawn in this frame.
    std::size_t TextBytes() const { return _textBytes; }
    void SetTextBudget(std::size_t bytes);

private:
    SDL_Texture* MakeTexture(const Image& img, bool inFrameFormat);
    // Makes `t` again from `img`, in the frame's format or in RGBA.
    void Remake(CachedTexture& t, const InterfaceImage& img, bool inFrameFormat);
    TTF_Font* Font(const std::string& name, int px);

    SDL_Renderer* _sdl = nullptr;
    std::uint64_t _frame = 0;
    std::unordered_map<std::string, CachedTexture> _images;
    std::unordered_map<std::string, CachedTexture>
        _inFrameFormat;  // of images that have clear pixels
    struct Prepared {
        CachedTexture texture;  // none while only asked once
        std::uint64_t imageRevision = 0;
    };
    std::unordered_map<std::string, Prepared> _prepared;
    struct Look {
        PieceLook look;
        std::uint64_t revision = 0;
    };
    std::unordered_map<std::string, Look> _looks;
    struct CachedText {
        std::string key;
        CachedTexture texture;
        std::size_t bytes = 0;
    };
    void EvictTexts();

    // Texts by look, most recently drawn first; the map's keys view the entries' own.
    std::list<CachedText> _textOrder;
    std::unordered_map<std::string_view, std::list<CachedText>::iterator> _texts;
    std::size_t _textBytes = 0;
    std::size_t _textBudget = std::size_t(6) << 20;
    std::string _key;  // reused for each look-up
    std::unordered_map<const void*, CachedTexture> _pictures;
    CachedTexture _glow;
    std::map<std::pair<std::string, int>, TTF_Font*> _fonts;
    std::map<std::string, std::string> _fontFiles;  // the bytes the open fonts read
    std::map<std::string, bool> _missingFonts;
    KeptLayer _layer;
    Uint32 _frameFormat = SDL_PIXELFORMAT_UNKNOWN;
};

}  // namespace engine
