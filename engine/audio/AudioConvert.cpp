#include "engine/audio/AudioConvert.h"

#include <SDL.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConvertParts.h"

namespace engine {
namespace {

// The sample formats WAV files hold, and the bytes of one sample.
struct KnownFormat {
    std::uint16_t sdlFormat;
    detail::SampleFormat format;
    int sampleBytes;
};
constexpr KnownFormat KNOWN_FORMATS[] = {{AUDIO_U8, detail::SampleFormat::U8, 1},
                                         {AUDIO_S16SYS, detail::SampleFormat::S16, 2},
                                         {AUDIO_S32SYS, detail::SampleFormat::S32, 4},
                                         {AUDIO_F32SYS, detail::SampleFormat::F32, 4}};

// Whether the converter takes this sound, and what its format is.
bool Accepted(detail::SoundIn& in, std::string& error) {
    bool known = false;
    for (const KnownFormat& k : KNOWN_FORMATS)
        if (k.sdlFormat == in.sdlFormat) {
            in.format = k.format, in.sampleBytes = k.sampleBytes;
            known = true;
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
