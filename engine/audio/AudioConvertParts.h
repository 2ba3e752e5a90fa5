#pragma once
// Inside the sound conversion: AudioConvert.cpp checks the sound and makes the result the mixer's
// stereo; the platform's part (AudioConvert.desktop.cpp, AudioConvert.web.cpp) resamples between.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::detail {

// The sample formats WAV files hold.
enum class SampleFormat { U8, S16, S32, F32 };

// A sound the converter has accepted.
struct SoundIn {
    const std::uint8_t* bytes = nullptr;
    std::size_t frames = 0;  // whole frames, at least one
    std::uint16_t sdlFormat = 0;
    SampleFormat format = SampleFormat::U8;  // what `sdlFormat` is
    int sampleBytes = 0;
    int channels = 0;  // 1 to 8
    int rate = 0;      // 1 Hz to 768 kHz
};

// Converts `in` to float samples at the mixer's rate, interleaved in `outChannels` (1 for mono,
// else 2), into `out`; sets `frames` to how many it made. False, with the error, when it fails.
bool Resample(const SoundIn& in, int outChannels, std::vector<float>& out, std::size_t& frames,
              std::string& error);

}  // namespace engine::detail
