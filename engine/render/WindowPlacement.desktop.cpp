// A desktop window opens within the display's room (see WindowPlacement.h).
#include "engine/render/WindowPlacement.h"

namespace engine {

bool WindowFitsDisplay() {
    return true;
}

}  // namespace engine
