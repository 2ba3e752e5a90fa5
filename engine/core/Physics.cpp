/*
 * Holds one gravity vector for the whole process, replaced whole, without locking.
 */
#include "engine/core/Physics.h"

namespace engine {
namespace {
Vector3 g_gravity{0.0f, -9.81f, 0.0f};
}

Vector3 Physics::Gravity() {
    return g_gravity;
}
void Physics::SetGravity(Vector3 gravity) {
    g_gravity = gravity;
}

}  // namespace engine
