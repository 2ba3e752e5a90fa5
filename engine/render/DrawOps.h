#pragma once
// A frame's painting as a list of SDL calls, made before any is drawn, and the picture of the
// calls that stayed the same from one frame to the next: on the software renderer a frame then
// costs one copy of that picture and the calls after it, not everything it shows. Only the
// renderer's own files include this header: it names SDL's types.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct DrawOp {
    enum class Kind : std::uint8_t { Clear, FillRect, Fill, Copy, Clip, NoClip };
    Kind kind = Kind::NoClip;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_Color colour{};  // the fill's colour, or a copy's colour and alpha mods
    bool wholeSource = true;
    SDL_Texture* texture = nullptr;
    std::uint64_t stamp = 0;  // what the texture held when the call was made
    SDL_Rect rect{};          // a clip, a FillRect's rectangle, or a copy's source
    SDL_FRect to{};           // a Fill's or a copy's destination

    bool operator==(const DrawOp& o) const;
};

// Gives the texture a stamp of its own: called whenever its pixels are made or changed, so that
// two calls that name the same texture with the same stamp draw the same pixels.
void StampTexture(SDL_Texture* texture);
std::uint64_t TextureStampOf(SDL_Texture* texture);

// Draws `ops[from, to)`, starting with the clip that the calls before `from` left.
void ReplayDrawOps(SDL_Renderer* sdl, const std::vector<DrawOp>& ops, std::size_t from,
                   std::size_t to);

// The picture of a frame's first calls, kept while they stay the same.
class KeptLayer {
public:
    KeptLayer() = default;
    ~KeptLayer() { Drop(); }
    KeptLayer(const KeptLayer&) = delete;
    KeptLayer& operator=(const KeptLayer&) = delete;

    // Draws `ops` into the renderer's target of w x h pixels in `format`: the first calls that
    // the last frame made too come from the kept picture (made or extended here), the rest are
    // drawn. Without `keep` (an accelerated renderer, where a copy costs what drawing does) all are
    // drawn and nothing is kept. Returns how many calls came from the picture.
    std::size_t Paint(SDL_Renderer* sdl, const std::vector<DrawOp>& ops, int w, int h,
                      Uint32 format, bool keep);
    // Forgets the picture (its texture goes with the renderer's).
    void Drop();
    // How many calls the picture holds (0 when there is none).
    std::size_t Held() const { return _picture ? _held.size() : 0; }

private:
    bool Build(SDL_Renderer* sdl, const std::vector<DrawOp>& ops, std::size_t count, int w, int h,
               Uint32 format);
    void Extend(SDL_Renderer* sdl, const std::vector<DrawOp>& ops, std::size_t to);

    SDL_Texture* _picture = nullptr;
    int _w = 0, _h = 0;
    Uint32 _format = 0;
    std::vector<DrawOp> _held;      // the calls the picture shows
    std::vector<DrawOp> _previous;  // the last frame's calls
};

}  // namespace engine
