#pragma once
// The shared random generator; tests seed it for repeatable runs.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    static void Seed(std::uint32_t seed);
    // Integer in [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    // Integer in [min, max], both included; min and max may be any two whole numbers.
    static long long Between(long long min, long long max);
    // Float in [min, max].
    static float Range(float min, float max);
    // Float in [0, 1].
    static float Value();
    static std::mt19937& Generator();
};

}  // namespace engine
