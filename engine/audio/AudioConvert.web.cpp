// Sound conversion in the browser: SDL's own resampler (the browser build has no FFmpeg), with
// the same limits and the same mono spread as the desktop's.
#include "engine/audio/AudioConvert.h"

#include <SDL.h>

#include "engine/audio/AudioClip.h"

namespace engine {

bool ConvertToMixerFormat(const std::uint8_t* bytes, std::size_t length, std::uint16_t sdlFormat,
                          int channels, int rate, std::vector<float>& out, std::string& error) {
    constexpr int HIGHEST_RATE = 768000;
    int sampleBytes = sdlFormat == AUDIO_U8                                    ? 1
                      : sdlFormat == AUDIO_S16SYS                              ? 2
                      : sdlFormat == AUDIO_S32SYS || sdlFormat == AUDIO_F32SYS ? 4
                                                                               : 0;
    if (channels < 1 || channels > 8 || rate <= 0 || rate > HIGHEST_RATE || sampleBytes == 0) {
        error = "unsupported sample format, channel count or rate";
        return false;
    }
    out.clear();
    const std::size_t frames = length / std::size_t(sampleBytes * channels);
    if (frames == 0) return true;
    const int outChannels = channels == 1 ? 1 : 2;
    SDL_AudioStream* stream =
        SDL_NewAudioStream(SDL_AudioFormat(sdlFormat), Uint8(channels), rate, AUDIO_F32SYS,
                           Uint8(outChannels), AudioClip::SampleRate);
    bool ok = stream &&
              SDL_AudioStreamPut(stream, bytes, int(frames * sampleBytes * channels)) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
        out.resize(std::size_t(SDL_AudioStreamAvailable(stream)) / sizeof(float));
        int got = SDL_AudioStreamGet(stream, out.data(), int(out.size() * sizeof(float)));
        ok = got >= 0;
        if (ok) out.resize(std::size_t(got) / sizeof(float));
    }
    if (!ok) {
        error = SDL_GetError();
        out.clear();
    }
    if (stream) SDL_FreeAudioStream(stream);
    if (!ok) return false;
    if (outChannels == 1) {
        std::size_t done = out.size();
        out.resize(done * 2);
        for (std::size_t i = done; i-- > 0;) out[i * 2] = out[i * 2 + 1] = out[i];
    }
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
