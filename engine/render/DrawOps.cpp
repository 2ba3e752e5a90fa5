/*
 * Replays recorded draw calls through SDL and saves work by keeping the leading calls that repeat
 * from frame to frame as one texture. Each frame, Paint compares the new list with the previous
 * one, then builds, extends or reuses the kept picture, copies it to the target and replays the
 * remaining calls on top. The comparison sees changed texture pixels only through stamps, so a
 * texture needs a new stamp whenever its pixels change. The list of held calls has to match what
 * was drawn into the picture, because it decides where the replay starts.
 */
#include "engine/render/DrawOps.h"

#include <algorithm>

namespace engine {
namespace {

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Starts at 1 because 0 is what a texture without a stamp reports.
std::uint64_t g_nextStamp = 1;

// About what the calls cost in copied pixels: a blend reads what is under it, a scaled copy
// works out every pixel's source.
double Cost(const DrawOp& op, int w, int h) {
    const double area = op.kind == DrawOp::Kind::FillRect ? double(op.rect.w) * op.rect.h
                                                          : double(op.to.w) * op.to.h;
    const double blend = op.blend == SDL_BLENDMODE_NONE ? 1 : 2;
    switch (op.kind) {
        case DrawOp::Kind::Clear:
            return double(w) * h;
        case DrawOp::Kind::FillRect:
        case DrawOp::Kind::Fill:
            return area * blend;
        case DrawOp::Kind::Copy: {
            // A blended copy to 100 by 50 pixels from a source of another size costs 100 * 50 * 2
            // * 3 = 30000. A whole-source copy counts as unscaled, since the call does not carry
            // the texture's size.
            const bool scaled =
                !op.wholeSource && (op.rect.w != int(op.to.w) || op.rect.h != int(op.to.h));
            return area * blend * (scaled ? 3 : 1);
        }
        case DrawOp::Kind::Clip:
        case DrawOp::Kind::NoClip:
            return 0;
    }
    return 0;
}

}  // namespace

// Compares the fields that matter for the kind, so a leftover value in an unused field does not
// make two calls differ.
bool DrawOp::operator==(const DrawOp& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::Clear:
            return colour.r == o.colour.r && colour.g == o.colour.g && colour.b == o.colour.b &&
                   colour.a == o.colour.a;
        // The blend mode is left out because the replay always fills these rectangles with
        // blending off.
        case Kind::FillRect:
            return SameRect(rect, o.rect) && colour.r == o.colour.r && colour.g == o.colour.g &&
                   colour.b == o.colour.b && colour.a == o.colour.a;
        case Kind::Fill:
            return blend == o.blend && SameFRect(to, o.to) && colour.r == o.colour.r &&
                   colour.g == o.colour.g && colour.b == o.colour.b && colour.a == o.colour.a;
        case Kind::Copy:
            // An unstamped texture is never taken for the same pixels.
            return texture == o.texture && stamp != 0 && stamp == o.stamp && blend == o.blend &&
                   wholeSource == o.wholeSource && (wholeSource || SameRect(rect, o.rect)) &&
                   SameFRect(to, o.to) && colour.r == o.colour.r && colour.g == o.colour.g &&
                   colour.b == o.colour.b && colour.a == o.colour.a;
        case Kind::Clip:
            return SameRect(rect, o.rect);
        case Kind::NoClip:
            return true;
    }
    return false;
}

// Each call gives a new number, so calls recorded with the old stamp no longer equal those with
// the new one, even though the pointer is the same. The stamp occupies SDL's user data pointer of
// the texture, which therefore cannot hold anything else.
void StampTexture(SDL_Texture* texture) {
    if (texture) SDL_SetTextureUserData(texture, reinterpret_cast<void*>(g_nextStamp++));
}

std::uint64_t TextureStampOf(SDL_Texture* texture) {
    return texture
               ? std::uint64_t(reinterpret_cast<std::uintptr_t>(SDL_GetTextureUserData(texture)))
               : 0;
}

void ReplayDrawOps(SDL_Renderer* sdl, const std::vector<DrawOp>& ops, std::size_t from,
                   std::size_t to) {
    // The clip in force at `from`.
    const DrawOp* clip = nullptr;
    // A replay may start in the middle of the list, so the nearest earlier clip call is looked up.
    // The test runs before the decrement: from 5 it looks at 4 down to 0, and from 0 it looks at
    // nothing.
    for (std::size_t i = from; i-- > 0;)
        if (ops[i].kind == DrawOp::Kind::Clip || ops[i].kind == DrawOp::Kind::NoClip) {
            clip = &ops[i];
            break;
        }
    SDL_RenderSetClipRect(sdl, clip && clip->kind == DrawOp::Kind::Clip ? &clip->rect : nullptr);
    for (std::size_t i = from; i < to; ++i) {
        const DrawOp& op = ops[i];
        const SDL_Color& c = op.colour;
        switch (op.kind) {
            case DrawOp::Kind::Clear:
                SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
                SDL_RenderClear(sdl);
                break;
            case DrawOp::Kind::FillRect:
                SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
                SDL_RenderFillRect(sdl, &op.rect);
                break;
            case DrawOp::Kind::Fill:
                SDL_SetRenderDrawBlendMode(sdl, op.blend);
                SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
                SDL_RenderFillRectF(sdl, &op.to);
                break;
            case DrawOp::Kind::Copy:
                // Colour, alpha and blend mode stay with the texture in SDL, so they are set for
                // every copy; otherwise the tint of an earlier call would carry over.
                SDL_SetTextureColorMod(op.texture, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(op.texture, c.a);
                SDL_SetTextureBlendMode(op.texture, op.blend);
                SDL_RenderCopyF(sdl, op.texture, op.wholeSource ? nullptr : &op.rect, &op.to);
                break;
            case DrawOp::Kind::Clip:
                SDL_RenderSetClipRect(sdl, &op.rect);
                break;
            case DrawOp::Kind::NoClip:
                SDL_RenderSetClipRect(sdl, nullptr);
                break;
        }
    }
}

// Forgetting the previous list as well means the next Paint finds no shared calls, so a new
// picture can be built at the earliest one frame later.
void KeptLayer::Drop() {
    if (_picture) SDL_DestroyTexture(_picture);
    _picture = nullptr;
    _held.clear();
    _previous.clear();
}

bool KeptLayer::Build(SDL_Renderer* sdl, const std::vector<DrawOp>& ops, std::size_t count, int w,
                      int h, Uint32 format) {
    if (!_picture || _w != w || _h != h || _format != format) {
        if (_picture) SDL_DestroyTexture(_picture);
        _picture = SDL_CreateTexture(sdl, format, SDL_TEXTUREACCESS_TARGET, w, h);
        _w = w;
        _h = h;
        _format = format;
        // Paint takes false as having no picture and draws every call directly.
        if (!_picture) return false;
    }
    // With nothing held, Extend starts from the first call.
    _held.clear();
    Extend(sdl, ops, count);
    return true;
}

// Needs the held calls to be the first calls of the list and `to` to be no smaller than their
// number. With 10 held and `to` 14, it draws calls 10 to 13 into the picture and adds them to the
// held list. The caller's render target is put back afterwards.
void KeptLayer::Extend(SDL_Renderer* sdl, const std::vector<DrawOp>& ops, std::size_t to) {
    SDL_Texture* before = SDL_GetRenderTarget(sdl);
    SDL_SetRenderTarget(sdl, _picture);
    ReplayDrawOps(sdl, ops, _held.size(), to);
    SDL_SetRenderTarget(sdl, before);
    _held.insert(_held.end(), ops.begin() + std::ptrdiff_t(_held.size()),
                 ops.begin() + std::ptrdiff_t(to));
}

// Returns how many leading calls came from the kept picture, 0 when all were replayed.
std::size_t KeptLayer::Paint(SDL_Renderer* sdl, const std::vector<DrawOp>& ops, int w, int h,
                             Uint32 format, bool keep) {
    SDL_RenderSetViewport(sdl, nullptr);
    if (!keep || w <= 0 || h <= 0) {
        if (_picture) Drop();
        ReplayDrawOps(sdl, ops, 0, ops.size());
        SDL_RenderSetClipRect(sdl, nullptr);
        return 0;
    }
    // The calls this frame shares with the last: those that held for two frames are kept.
    std::size_t same = 0;
    while (same < ops.size() && same < _previous.size() && ops[same] == _previous[same]) ++same;
    // The picture is usable only if all its calls still open the new list; one changed call among
    // them rules it out, as its pixels cannot be taken back. The size test comes before
    // std::equal, which would otherwise read past the end of a shorter list.
    bool valid = _picture && _w == w && _h == h && _format == format &&
                 _held.size() <= ops.size() && std::equal(_held.begin(), _held.end(), ops.begin());
    if (!valid) {
        // A new picture pays for itself when what it holds costs more than copying it.
        double cost = 0;
        for (std::size_t i = 0; i < same; ++i) cost += Cost(ops[i], w, h);
        // At 100 by 100 the limit is 15000: a lone clear costs 10000 and is not kept, while a
        // clear and a full-size unblended fill cost 20000 and are. Build runs only once the cost
        // test has passed.
        valid = cost > 1.5 * double(w) * h && Build(sdl, ops, same, w, h, format);
    } else if (same > _held.size()) {
        Extend(sdl, ops, same);
    }
    std::size_t from = 0;
    if (valid) {
        // A clip left from earlier drawing would cut off part of the picture.
        SDL_RenderSetClipRect(sdl, nullptr);
        SDL_SetTextureColorMod(_picture, 255, 255, 255);
        SDL_SetTextureAlphaMod(_picture, 255);
        // The picture already holds the blended result, so its pixels replace the target's instead
        // of being blended again.
        SDL_SetTextureBlendMode(_picture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(sdl, _picture, nullptr, nullptr);
        from = _held.size();
    } else {
        _held.clear();
    }
    // The replay finds the clip in force at its starting call by itself, even if the call that set
    // it is inside the picture.
    ReplayDrawOps(sdl, ops, from, ops.size());
    SDL_RenderSetClipRect(sdl, nullptr);
    // Kept as a copy for the next frame's comparison, whichever way this frame was drawn.
    _previous = ops;
    return from;
}

}  // namespace engine
