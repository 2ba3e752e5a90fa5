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
    if (maxExclusive <= min) return min;
    // Drawn here rather than by std::uniform_int_distribution, whose draw each standard library
    // makes its own way: a seed must ask the same questions in the browser as on the desktop.
    // This is the draw the desktop's library made (Lemire's multiply and reject), so seeded runs
    // there repeat as before.
    auto range = std::uint32_t(std::int64_t(maxExclusive) - min);
    auto draw = [&] { return std::uint64_t(std::uint32_t(Generator()())) * range; };
    std::uint64_t product = draw();
    if (std::uint32_t(product) < range) {
        std::uint32_t threshold = std::uint32_t(-range) % range;
        while (std::uint32_t(product) < threshold) product = draw();
    }
    return int(std::int64_t(min) + std::int64_t(product >> 32));
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    return min + (max - min) * Value();
}

float Random::Value() {
    return float(Generator()() - Generator().min()) / float(Generator().max() - Generator().min());
}

}  // namespace engine
