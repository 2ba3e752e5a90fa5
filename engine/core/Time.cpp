/*
 * Keeps one set of clock values for the whole program, which Advance moves on by one frame and the
 * getters read.
 */
#include "engine/core/Time.h"

namespace engine {
namespace {
struct TimeState {
    double game = 0, real = 0;
    float delta = 0, unscaled = 0, scale = 1;
    std::uint64_t frame = 0;
};
TimeState& S() {
    static TimeState s;
    return s;
}
}  // namespace

double Time::GameTime() {
    return S().game;
}
float Time::Delta() {
    return S().delta;
}
float Time::UnscaledDelta() {
    return S().unscaled;
}
double Time::RealTime() {
    return S().real;
}
float Time::Scale() {
    return S().scale;
}
void Time::SetScale(float scale) {
    S().scale = scale < 0 ? 0 : scale;
}
std::uint64_t Time::Frame() {
    return S().frame;
}

void Time::Advance(float realDelta) {
    auto& s = S();
    s.frame++;
    s.unscaled = realDelta;
    // The scale is applied here, so a new one shows from the next frame: 0.5 real seconds at scale
    // 0.5 add 0.25 to game and 0.5 to real.
    s.delta = realDelta * s.scale;
    s.game += s.delta;
    s.real += realDelta;
}

void Time::Reset() {
    S() = TimeState{};
}

}  // namespace engine
