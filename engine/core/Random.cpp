#include "engine/core/Random.h"

#include <utility>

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

long long Random::Between(long long min, long long max) {
    if (max < min) std::swap(min, max);
    // The same draws as the desktop library's uniform_int_distribution<long long> on this
    // generator, so that a seed asks the browser's players what it asks the desktop's.
    std::uint64_t span = std::uint64_t(max) - std::uint64_t(min);
    const std::uint64_t word = 0xffffffffu;
    std::uint64_t value = 0;
    if (span < word) {
        auto range = std::uint32_t(span + 1);
        auto draw = [&] { return std::uint64_t(std::uint32_t(Generator()())) * range; };
        std::uint64_t product = draw();
        if (std::uint32_t(product) < range) {
            std::uint32_t threshold = std::uint32_t(-range) % range;
            while (std::uint32_t(product) < threshold) product = draw();
        }
        value = product >> 32;
    } else if (span > word) {
        // Wider than one draw: a high part drawn the same way, then a low word, until in range.
        std::uint64_t high = 0;
        do {
            high = (word + 1) * std::uint64_t(Between(0, (long long)(span / (word + 1))));
            value = high + std::uint32_t(Generator()());
        } while (value > span || value < high);
    } else {
        value = std::uint32_t(Generator()());
    }
    return (long long)(std::uint64_t(min) + value);
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    return min + (max - min) * Value();
}

float Random::Value() {
    return float(Generator()() - Generator().min()) / float(Generator().max() - Generator().min());
}

}  // namespace engine
