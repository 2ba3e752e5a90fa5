/*
 * Draws share one generator, so after Seed the results depend on the order of calls across all
 * users.
 */
#include "engine/core/Random.h"

namespace engine {

std::mt19937& Random::Generator() {
    static std::mt19937 gen{std::random_device{}()};
    return gen;
}

void Random::Seed(std::uint32_t seed) {
    Generator().seed(seed);
}

int Random::Range(int min, int maxExclusive) {
    // The distribution needs a non-empty range; (2, 5) draws 2, 3 or 4.
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(Generator());
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    return min + (max - min) * Value();
}

float Random::Value() {
    return float(Generator()() - Generator().min()) / float(Generator().max() - Generator().min());
}

}  // namespace engine
