#include "engine/audio/AudioConvert.h"

#include <SDL.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConvertParts.h"

namespace engine {
namespace detail {

bool AcceptedInput(std::uint16_t sdlFormat, int channels, int rate, SampleFormat& format,
                   int& sampleBytes, std::string& error) {
    bool known = true;
    switch (sdlFormat) {
        case AUDIO_U8:
            format = SampleFormat::U8, sampleBytes = 1;
            break;
        case AUDIO_S16SYS:
            format = SampleFormat::S16, sampleBytes = 2;
            break;
        case AUDIO_S32SYS:
            format = SampleFormat::S32, sampleBytes = 4;
            break;
        case AUDIO_F32SYS:
            format = SampleFormat::F32, sampleBytes = 4;
            break;
        default:
            known = false;
    }
    // Beyond the highest rate recordings use (768 kHz) the rate is damage, and a resampler
    // would size its filters by it (gigabytes for a rate of 721 MHz).
    constexpr int HIGHEST_RATE = 768000;
    if (channels < 1 || channels > 8 || rate <= 0 || rate > HIGHEST_RATE || !known) {
        error = "unsupported sample format, channel count or rate";
        return false;
    }
    return true;
}

void ToStereo(std::vector<float>& out, std::size_t frames, int channels) {
    out.resize(frames * 2);
    if (channels == 1)
        for (std::size_t i = frames; i-- > 0;) out[i * 2] = out[i * 2 + 1] = out[i];
}

}  // namespace detail

bool ToMixerFormat(const float* samples, std::size_t frames, int channels, int rate,
                   std::vector<float>& out, std::string& error) {
    if (channels == AudioClip::Channels && rate == AudioClip::SampleRate) {
        out.assign(samples, samples + frames * channels);
        return true;
    }
    return ConvertToMixerFormat(reinterpret_cast<const std::uint8_t*>(samples),
                                frames * std::size_t(channels) * sizeof(float), AUDIO_F32SYS,
                                channels, rate, out, error);
}

}  // namespace engine
