#pragma once
// Inside the sound conversion: what the desktop's and the browser's converters
// (AudioConvert.desktop.cpp, AudioConvert.web.cpp) check and finish alike (AudioConvert.cpp).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::detail {

// The sample formats WAV files hold.
enum class SampleFormat { U8, S16, S32, F32 };

// Whether a converter takes this sound: one of the formats above (`sdlFormat` an SDL_AudioFormat
// value), 1 to 8 channels, a rate no recording exceeds. Gives the format and its bytes per
// sample; otherwise the error.
bool AcceptedInput(std::uint16_t sdlFormat, int channels, int rate, SampleFormat& format,
                   int& sampleBytes, std::string& error);

// `out` holds `frames` converted frames of `channels` (1 or 2): makes them the mixer's stereo,
// mono on both sides at full level, as a game expects.
void ToStereo(std::vector<float>& out, std::size_t frames, int channels);

}  // namespace engine::detail
