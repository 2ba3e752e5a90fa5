#include "engine/audio/AudioConvert.h"

#include <SDL.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConvertParts.h"

namespace engine {
namespace {

// Whether the converter takes this sound, and what its format is.
bool Accepted(detail::SoundIn& in, std::string& error) {
    using detail::SampleFormat;
    bool known = true;
    switch (in.sdlFormat) {
        case AUDIO_U8:
            in.format = SampleFormat::U8, in.sampleBytes = 1;
            break;
        case AUDIO_S16SYS:
            in.format = SampleFormat::S16, in.sampleBytes = 2;
            break;
        case AUDIO_S32SYS:
            in.format = SampleFormat::S32, in.sampleBytes = 4;
            break;
        case AUDIO_F32SYS:
            in.format = SampleFormat::F32, in.sampleBytes = 4;
            break;
        default:
            known = false;
    }
    // Beyond the highest rate recordings use (768 kHz) the rate is damage, and a resampler
    // would size its filters by it (gigabytes for a rate of 721 MHz).
    constexpr int HIGHEST_RATE = 768000;
    if (in.channels < 1 || in.channels > 8 || in.rate <= 0 || in.rate > HIGHEST_RATE || !known) {
        error = "unsupported sample format, channel count or rate";
        return false;
    }
    return true;
}

}  // namespace

bool ConvertToMixerFormat(const std::uint8_t* bytes, std::size_t length, std::uint16_t sdlFormat,
                          int channels, int rate, std::vector<float>& out, std::string& error) {
    detail::SoundIn in;
    in.bytes = bytes;
    in.sdlFormat = sdlFormat;
    in.channels = channels;
    in.rate = rate;
    if (!Accepted(in, error)) return false;
    out.clear();
    in.frames = length / std::size_t(in.sampleBytes * channels);
    if (in.frames == 0) return true;
    // Mono is converted as mono and then put on both sides at full level, as a game expects
    // (a resampler's own upmix would put it 3 dB down).
    const int outChannels = channels == 1 ? 1 : 2;
    std::size_t done = 0;
    if (!detail::Resample(in, outChannels, out, done, error)) {
        out.clear();
        return false;
    }
    out.resize(done * 2);
    if (outChannels == 1)
        for (std::size_t i = done; i-- > 0;) out[i * 2] = out[i * 2 + 1] = out[i];
    return true;
}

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
