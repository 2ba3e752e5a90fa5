// A page's canvas keeps the game's size: the page scales it (see WindowPlacement.h).
#include "engine/render/WindowPlacement.h"

namespace engine {

bool WindowFitsDisplay() {
    return false;
}

}  // namespace engine
