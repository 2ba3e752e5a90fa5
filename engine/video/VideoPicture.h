#pragma once
// VideoPicture: the hand-off of a movie's picture to whatever draws it (a camera's full picture,
// a sprite or panel surface). The latest frame shown, rows top first, 8-bit RGBA tightly packed;
// `version` grows with every new frame, so a drawer uploads the pixels again only when it changed.
// Read it on the main thread only, through VideoPlayer::Picture().
#include <cstdint>
#include <vector>

namespace engine {

struct VideoPicture {
    int width = 0;
    int height = 0;
    std::uint64_t version = 0;
    std::vector<std::uint8_t> rgba;
};

}  // namespace engine
