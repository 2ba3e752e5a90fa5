#include "engine/render/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMetrics.h"

namespace engine {
namespace {

// A soft round glow, white with falling alpha, for flares without an image.
Image GlowImage() {
    const int n = 64;
    Image img(n, n, PixelFormat::Rgba8);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (x + 0.5f - n / 2.0f) / (n / 2.0f), dy = (y + 0.5f - n / 2.0f) / (n / 2.0f);
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            std::uint8_t* p = img.Row(y) + x * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = std::uint8_t(std::lround(a * a * 255.0f));
        }
    return img;
}

}  // namespace

TextureCache::~TextureCache() {
    Release();
}

void TextureCache::Bind(SDL_Renderer* sdl) {
    if (sdl == _sdl) return;
    DropTextures();
    _sdl = sdl;
}

void TextureCache::Release() {
    DropTextures();
    for (auto& [k, f] : _fonts)
        if (f) TTF_CloseFont(f);
    _fonts.clear();
    _fontFiles.clear();  // after the fonts that read them
}

void TextureCache::DropTextures() {
    _layer.Drop();
    for (auto& [k, t] : _images)
        if (t.tex) SDL_DestroyTexture(t.tex);
    for (auto& [k, t] : _inFrameFormat)
        if (t.tex) SDL_DestroyTexture(t.tex);
    _inFrameFormat.clear();
    for (auto& [k, p] : _prepared)
        if (p.texture.tex) SDL_DestroyTexture(p.texture.tex);
    _prepared.clear();
    for (auto& t : _textOrder)
        if (t.texture.tex) SDL_DestroyTexture(t.texture.tex);
    for (auto& [k, t] : _pictures)
        if (t.tex) SDL_DestroyTexture(t.tex);
    if (_glow.tex) SDL_DestroyTexture(_glow.tex);
    _glow = {};
    _images.clear();
    _texts.clear();
    _textOrder.clear();
    _textBytes = 0;
    _pictures.clear();
}

namespace {

bool Opaque(const Image& img) {
    if (img.format != PixelFormat::Rgba8) return false;
    for (int y = 0; y < img.height; ++y) {
        const std::uint8_t* p = img.Row(y);
        for (int x = 0; x < img.width; ++x)
            if (p[std::size_t(x) * 4 + 3] != 255) return false;
    }
    return true;
}

// Writes RGBA pixels into a texture of `format`: as they are for RGBA, converted on the way in
// for the frame's own format (such a texture is made streaming, so it can be locked).
void Upload(SDL_Texture* t, Uint32 format, const void* rgba, int width, int height, int stride) {
    void* pixels = nullptr;
    int pitch = 0;
    if (format == SDL_PIXELFORMAT_RGBA32) {
        SDL_UpdateTexture(t, nullptr, rgba, stride);
    } else if (SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, rgba, stride, format, pixels,
                          pitch);
        SDL_UnlockTexture(t);
    }
}

}  // namespace

SDL_Texture* TextureCache::MakeTexture(const Image& img, bool inFrameFormat) {
    SDL_Texture* t =
        SDL_CreateTexture(_sdl, inFrameFormat ? _frameFormat : Uint32(SDL_PIXELFORMAT_RGBA32),
                          inFrameFormat ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                          img.width, img.height);
    if (!t) {
        Log::Error(fmt::format("Texture couldn't be made: {}", SDL_GetError()));
        return nullptr;
    }
    Upload(t, inFrameFormat ? _frameFormat : Uint32(SDL_PIXELFORMAT_RGBA32), img.pixels.data(),
           img.width, img.height, int(img.Stride()));
    StampTexture(t);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

void TextureCache::Remake(CachedTexture& t, const InterfaceImage& img, bool inFrameFormat) {
    if (t.tex) SDL_DestroyTexture(t.tex);
    t.tex = MakeTexture(img.image, inFrameFormat);
    t.w = img.image.width;
    t.h = img.image.height;
    t.revision = img.revision;
    t.format = inFrameFormat ? _frameFormat : Uint32(SDL_PIXELFORMAT_RGBA32);
}

const CachedTexture* TextureCache::ImageTexture(const std::string& name, SliceBorder* border) {
    auto img = Images::Find(name);
    if (!img) return nullptr;
    CachedTexture& t = _images[name];
    if (!t.tex || t.revision != img->revision) {
        // An opaque picture goes in the frame's own format where it is known (the software
        // renderer): SDL then scales it straight into the frame, where another format goes
        // through two copies of the drawn size made and freed for the call (on the first frame,
        // before any prepared copy, the sky). Blending from either format rounds differently at
        // partly clear pixels, so pictures with any keep theirs.
        Remake(t, *img, _frameFormat != SDL_PIXELFORMAT_UNKNOWN && Opaque(img->image));
    }
    t.used = _frame;
    if (border) *border = img->border;
    return t.tex ? &t : nullptr;
}

const CachedTexture& TextureCache::InFrameFormat(const std::string& name,
                                                 const CachedTexture& image) {
    if (_frameFormat == SDL_PIXELFORMAT_UNKNOWN || image.format == _frameFormat) return image;
    auto img = Images::Find(name);
    if (!img) return image;
    CachedTexture& t = _inFrameFormat[name];
    if (!t.tex || t.revision != img->revision) Remake(t, *img, true);
    t.used = _frame;
    return t.tex ? t : image;
}

TTF_Font* TextureCache::Font(const std::string& name, int px) {
    const std::string path = FontFile(name);
    auto key = std::make_pair(path, px);
    if (auto it = _fonts.find(key); it != _fonts.end()) return it->second;
    // Opened from the file's bytes, read once for all its sizes: FreeType reading through a file
    // seeks for every table and glyph, thousands of system calls before the first frame.
    TTF_Font* f = nullptr;
    auto& bytes = _fontFiles[path];
    if (bytes.empty()) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.empty())
        SDL_SetError("the file can't be read");
    else if (SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size())))
        f = TTF_OpenFontRW(rw, 1, px);
    if (!f) {
        if (!_missingFonts[path])
            Log::Error(fmt::format("Font '{}' couldn't be opened: {}", path, TTF_GetError()));
        _missingFonts[path] = true;
    } else {
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    }
    _fonts[key] = f;
    return f;
}

int TextureCache::TextWidth(const std::string& text, const std::string& font, int px) {
    TTF_Font* f = Font(font, px);
    int w = 0;
    if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, nullptr) != 0) return 0;
    return w;
}

const CachedTexture* TextureCache::TextTexture(const std::string& text, const std::string& font,
                                               int px, int wrapPx, TextAlign align,
                                               RenderStats& stats) {
    _key.clear();
    fmt::format_to(std::back_inserter(_key), "{}\x1f{}\x1f{}\x1f{}\x1f{}", font, px, wrapPx,
                   int(align), text);
    if (auto it = _texts.find(std::string_view(_key)); it != _texts.end()) {
        // Drawn again: to the front, in constant time.
        _textOrder.splice(_textOrder.begin(), _textOrder, it->second);
        CachedTexture& t = it->second->texture;
        t.used = _frame;
        return t.tex ? &t : nullptr;
    }
    TTF_Font* f = Font(font, px);
    CachedTexture t;
    t.used = _frame;
    if (f) {
        TTF_SetFontWrappedAlign(f, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                   : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                               : TTF_WRAPPED_ALIGN_LEFT);
        SDL_Color white{255, 255, 255, 255};
        bool multi = wrapPx > 0 || text.find('\n') != std::string::npos;
        SDL_Surface* s = multi ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white,
                                                                Uint32(std::max(0, wrapPx)))
                               : TTF_RenderUTF8_Blended(f, text.c_str(), white);
        if (s) {
            t.tex = SDL_CreateTextureFromSurface(_sdl, s);
            t.w = s->w;
            t.h = s->h;
            SDL_FreeSurface(s);
            if (t.tex) SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
            StampTexture(t.tex);
        }
        ++stats.textRenders;
    }
    // A text that could not be laid out stays too (a missing font is not retried every frame),
    // and counts for its key and bookkeeping.
    const std::size_t bytes = std::size_t(t.w) * std::size_t(t.h) * 4 + _key.size() + 96;
    _textOrder.push_front({_key, t, bytes});
    _texts.emplace(std::string_view(_textOrder.front().key), _textOrder.begin());
    _textBytes += bytes;
    EvictTexts();
    CachedTexture& slot = _textOrder.front().texture;
    return slot.tex ? &slot : nullptr;
}

void TextureCache::SetTextBudget(std::size_t bytes) {
    _textBudget = bytes;
    EvictTexts();
}

void TextureCache::EvictTexts() {
    // Each text goes at most once after it came, so this is constant time per text laid out.
    while (_textBytes > _textBudget && !_textOrder.empty() &&
           _textOrder.back().texture.used != _frame) {
        CachedText& old = _textOrder.back();
        if (old.texture.tex) SDL_DestroyTexture(old.texture.tex);
        _textBytes -= old.bytes;
        _texts.erase(std::string_view(old.key));
        _textOrder.pop_back();
    }
}

const CachedTexture* TextureCache::PreparedTexture(const std::string& name,
                                                   const CachedTexture& image,
                                                   const SDL_Rect& piece, int w, int h,
                                                   SDL_Color tint) {
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || !image.tex) return nullptr;
    const std::string key =
        fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}", name, piece.x, piece.y, piece.w,
                    piece.h, w, h, (unsigned(tint.r) << 16) | (unsigned(tint.g) << 8) | tint.b);
    auto [it, added] = _prepared.try_emplace(key);
    Prepared& p = it->second;
    const bool stale = p.texture.tex && p.imageRevision != image.revision;
    if (stale) {
        SDL_DestroyTexture(p.texture.tex);
        p.texture.tex = nullptr;
    }
    const bool askedBefore = !added && p.texture.used < _frame;
    p.texture.used = _frame;
    p.imageRevision = image.revision;
    if (p.texture.tex) return &p.texture;
    if (!askedBefore && !stale) return nullptr;
    // Drawn once by SDL's own scaling into a texture in the frame's format, so the copy each
    // frame needs no conversion either.
    SDL_Texture* out =
        SDL_CreateTexture(_sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!out) return nullptr;
    SDL_Texture* before = SDL_GetRenderTarget(_sdl);
    SDL_Rect clip{};
    const bool clipped = SDL_RenderIsClipEnabled(_sdl);
    SDL_RenderGetClipRect(_sdl, &clip);
    SDL_SetRenderTarget(_sdl, out);
    SDL_SetTextureColorMod(image.tex, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(image.tex, 255);
    SDL_SetTextureBlendMode(image.tex, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(_sdl, image.tex, &piece, nullptr);
    SDL_SetRenderTarget(_sdl, before);
    SDL_RenderSetClipRect(_sdl, clipped ? &clip : nullptr);
    SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
    StampTexture(out);
    p.texture.tex = out;
    p.texture.w = w;
    p.texture.h = h;
    return &p.texture;
}

TextureCache::PieceLook TextureCache::LookOf(const std::string& name, const SDL_Rect& piece) {
    auto img = Images::Find(name);
    if (!img) return {};
    const std::string key =
        fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}", name, piece.x, piece.y, piece.w, piece.h);
    Look& l = _looks[key];
    if (l.revision == img->revision + 1) return l.look;
    l.revision = img->revision + 1;
    l.look = {};
    const Image& im = img->image;
    if (piece.w <= 0 || piece.h <= 0 || piece.x < 0 || piece.y < 0 ||
        piece.x + piece.w > im.width || piece.y + piece.h > im.height)
        return l.look;
    const std::uint8_t* first = im.Row(piece.y) + piece.x * 4;
    bool flat = true, opaque = true;
    for (int y = piece.y; y < piece.y + piece.h; ++y) {
        const std::uint8_t* p = im.Row(y) + piece.x * 4;
        for (int x = 0; x < piece.w; ++x, p += 4) {
            flat = flat && p[0] == first[0] && p[1] == first[1] && p[2] == first[2] &&
                   p[3] == first[3];
            opaque = opaque && p[3] == 255;
        }
    }
    l.look = {flat, opaque, SDL_Color{first[0], first[1], first[2], first[3]}};
    return l.look;
}

void TextureCache::Trim() {
    // Prepared pieces not drawn for a second go: a new size (a resize) leaves the old behind.
    for (auto it = _prepared.begin(); it != _prepared.end();) {
        if (_frame - it->second.texture.used > 60) {
            if (it->second.texture.tex) SDL_DestroyTexture(it->second.texture.tex);
            it = _prepared.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _pictures.begin(); it != _pictures.end();) {
        if (_frame - it->second.used > 2) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it = _pictures.erase(it);
        } else {
            ++it;
        }
    }
}

const CachedTexture* TextureCache::PictureTexture(const void* owner, const PictureFrame& shown) {
    const PictureFrame* pic = &shown;
    if (!pic->rgba || pic->width <= 0 || pic->height <= 0 || pic->width > 16384 ||
        pic->height > 16384)
        return nullptr;
    CachedTexture& t = _pictures[owner];
    // In the frame's own format where it is known (the software renderer): SDL then scales the
    // picture straight into the frame, where another format goes through two whole-size copies
    // made and freed for every frame.
    const Uint32 format =
        _frameFormat != SDL_PIXELFORMAT_UNKNOWN ? _frameFormat : Uint32(SDL_PIXELFORMAT_RGBA32);
    if (!t.tex || t.w != pic->width || t.h != pic->height || t.format != format) {
        if (t.tex) SDL_DestroyTexture(t.tex);
        t.tex =
            SDL_CreateTexture(_sdl, format, SDL_TEXTUREACCESS_STREAMING, pic->width, pic->height);
        t.w = pic->width;
        t.h = pic->height;
        t.format = format;
        t.revision = ~pic->version;
        if (t.tex) SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
    }
    if (t.tex && t.revision != pic->version) {
        Upload(t.tex, format, pic->rgba, pic->width, pic->height, pic->width * 4);
        StampTexture(t.tex);
        t.revision = pic->version;
    }
    t.used = _frame;
    return t.tex ? &t : nullptr;
}

const CachedTexture* TextureCache::GlowTexture() {
    if (!_glow.tex) {
        Image img = GlowImage();
        _glow.tex = MakeTexture(img, false);
        _glow.w = img.width;
        _glow.h = img.height;
    }
    return _glow.tex ? &_glow : nullptr;
}

}  // namespace engine
