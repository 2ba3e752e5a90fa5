#include "content/GameSounds.h"

#include <cmath>
#include <vector>

namespace content {

namespace {

constexpr float PI = 3.14159265f;

}  // namespace

// A sine wave by rotation: one complex multiplication a sample instead of a sine.
struct Oscillator {
    float re = 1, im = 0, cr = 1, ci = 0;
    explicit Oscillator(float hz)
        : cr(std::cos(2 * PI * hz / engine::AudioClip::SampleRate)),
          ci(std::sin(2 * PI * hz / engine::AudioClip::SampleRate)) {}
    float Next() {
        float out = im;
        float r = re * cr - im * ci;
        im = re * ci + im * cr;
        re = r;
        return out;
    }
};

engine::AudioClipRef MenuMusic() {
    // Eight seconds of two slowly swelling chords (A minor, F major) with a soft shimmer; the
    // loop's ends meet at silence, so it repeats without a click.
    static engine::AudioClipRef clip = [] {
        const int rate = engine::AudioClip::SampleRate;
        const int frames = rate * 8;
        std::vector<float> s(std::size_t(frames) * 2);
        const float chords[2][3] = {{220.0f, 261.63f, 329.63f}, {174.61f, 220.0f, 261.63f}};
        Oscillator shimmer(1318.5f), wobble(3 / (2 * PI));
        for (int half = 0; half < 2; ++half) {
            std::vector<Oscillator> voices;
            for (float f : chords[half]) {
                voices.emplace_back(f);
                voices.emplace_back(f * 2.003f);
            }
            Oscillator swell(1 / 8.0f);  // half a period over the chord's four seconds
            for (int i = half * frames / 2; i < (half + 1) * frames / 2; ++i) {
                float l = 0, r = 0;
                for (int n = 0; n < 3; ++n) {
                    float v = voices[2 * n].Next() + 0.3f * voices[2 * n + 1].Next();
                    l += v * (n == 2 ? 0.7f : 1.0f);
                    r += v * (n == 0 ? 0.7f : 1.0f);
                }
                float e = swell.Next();
                float sh = 0.15f * shimmer.Next() * (0.5f + 0.5f * wobble.Next());
                s[std::size_t(i) * 2] = 0.06f * e * e * (l + sh);
                s[std::size_t(i) * 2 + 1] = 0.06f * e * e * (r - sh);
            }
        }
        return engine::AudioClip::FromSamples("MenuMusic", std::move(s));
    }();
    return clip;
}

engine::AudioClipRef ClickSound() {
    static engine::AudioClipRef clip = [] {
        const int rate = engine::AudioClip::SampleRate;
        const int frames = rate / 14;
        std::vector<float> s(std::size_t(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            float t = float(i) / rate;
            float env = std::exp(-t * 60.0f);
            float f = 900.0f - 3000.0f * t;
            float v = 0.3f * env * std::sin(2 * PI * f * t);
            s[std::size_t(i) * 2] = s[std::size_t(i) * 2 + 1] = v;
        }
        return engine::AudioClip::FromSamples("Click", std::move(s));
    }();
    return clip;
}

}  // namespace content
