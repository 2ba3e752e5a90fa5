#pragma once
// Physics settings the scenes share. There is no simulation here; the gravity is kept for the
// scenes' own movement code and for whoever reads it.
#include "engine/core/Math.h"

namespace engine {

class Physics {
public:
    // (0, -9.81, 0) until a scene sets another.
    static Vector3 Gravity();
    static void SetGravity(Vector3 gravity);
};

}  // namespace engine
