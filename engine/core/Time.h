#pragma once
// Frame time as the components see it; the engine advances it once per frame.
#include <cstdint>

namespace engine {

class Time {
public:
    static double GameTime();      // seconds of scaled game time since start
    static float Delta();          // scaled seconds of the current frame
    static float UnscaledDelta();  // real seconds of the current frame
    static double RealTime();      // real seconds since start (unaffected by the scale)
    static float Scale();
    static void SetScale(float scale);
    static std::uint64_t Frame();  // number of the current frame, 0 before the first

    // Used by the engine only.
    static void Advance(float realDelta);
    static void Reset();
};

}  // namespace engine
