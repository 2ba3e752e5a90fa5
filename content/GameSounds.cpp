#include "content/GameSounds.h"

#include <cmath>
#include <vector>

namespace content {

namespace {

constexpr float PI = 3.14159265f;

}  // namespace

// Sine waves by rotation: one complex multiplication a sample instead of a sine. Eight such
// waves side by side, each a step of eight samples: sample `first + 8k + j` of
// sin(2 pi hz t) is lane j of the k-th Next. The lanes are independent, so the loop runs them
// at once where the compiler can; one wave alone waits on its own last sample.
struct Oscillator8 {
    static constexpr int LANES = 8;
    float re[LANES], im[LANES], cr, ci;
    Oscillator8(float hz, int first) {
        const double w = 2 * 3.14159265358979 * hz / engine::AudioClip::SampleRate;
        for (int j = 0; j < LANES; ++j) {
            re[j] = float(std::cos(w * (first + j)));
            im[j] = float(std::sin(w * (first + j)));
        }
        cr = float(std::cos(w * LANES));
        ci = float(std::sin(w * LANES));
    }
    void Next(float (&out)[LANES]) {
        for (int j = 0; j < LANES; ++j) {
            out[j] = im[j];
            float r = re[j] * cr - im[j] * ci;
            im[j] = re[j] * ci + im[j] * cr;
            re[j] = r;
        }
    }
};

namespace {
engine::AudioClipRef g_menuMusic;
}  // namespace

engine::AudioClipRef MenuMusicIfMade() {
    return g_menuMusic;
}

engine::AudioClipRef MenuMusic() {
    // Eight seconds of two slowly swelling chords (A minor, F major) with a soft shimmer; the
    // loop's ends meet at silence, so it repeats without a click. Made on first use and kept.
    if (g_menuMusic) return g_menuMusic;
    g_menuMusic = [] {
        constexpr int L = Oscillator8::LANES;
        const int rate = engine::AudioClip::SampleRate;
        const int frames = rate * 8;
        static_assert(engine::AudioClip::SampleRate * 4 % Oscillator8::LANES == 0);
        std::vector<float> s(std::size_t(frames) * 2);
        const float chords[2][3] = {{220.0f, 261.63f, 329.63f}, {174.61f, 220.0f, 261.63f}};
        Oscillator8 shimmer(1318.5f, 0), wobble(3 / (2 * PI), 0);
        for (int half = 0; half < 2; ++half) {
            std::vector<Oscillator8> voices;
            for (float f : chords[half]) {
                voices.emplace_back(f, 0);
                voices.emplace_back(f * 2.003f, 0);
            }
            Oscillator8 swell(1 / 8.0f, 0);  // half a period over the chord's four seconds
            for (int i = half * frames / 2; i < (half + 1) * frames / 2; i += L) {
                float v[6][L], e[L], sh[L], wo[L];
                for (int n = 0; n < 6; ++n) voices[std::size_t(n)].Next(v[n]);
                swell.Next(e);
                shimmer.Next(sh);
                wobble.Next(wo);
                for (int j = 0; j < L; ++j) {
                    float l = 0, r = 0;
                    for (int n = 0; n < 3; ++n) {
                        float x = v[2 * n][j] + 0.3f * v[2 * n + 1][j];
                        l += x * (n == 2 ? 0.7f : 1.0f);
                        r += x * (n == 0 ? 0.7f : 1.0f);
                    }
                    float g = 0.06f * e[j] * e[j];
                    float t = 0.15f * sh[j] * (0.5f + 0.5f * wo[j]);
                    s[std::size_t(i + j) * 2] = g * (l + t);
                    s[std::size_t(i + j) * 2 + 1] = g * (r - t);
                }
            }
        }
        return engine::AudioClip::FromSamples("MenuMusic", std::move(s));
    }();
    return g_menuMusic;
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
