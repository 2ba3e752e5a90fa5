// The browser build has no FFmpeg: sound is converted by SDL's own audio stream.
#include "engine/audio/AudioConvert.h"

#include <SDL.h>

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConvertParts.h"

namespace engine {

bool ConvertToMixerFormat(const std::uint8_t* bytes, std::size_t length, std::uint16_t sdlFormat,
                          int channels, int rate, std::vector<float>& out, std::string& error) {
    detail::SampleFormat sampleFormat;
    int sampleBytes = 0;
    if (!detail::AcceptedInput(sdlFormat, channels, rate, sampleFormat, sampleBytes, error))
        return false;
    out.clear();
    const std::size_t frameBytes = std::size_t(sampleBytes * channels);
    const std::size_t frames = length / frameBytes;
    if (frames == 0) return true;
    // Mono is converted as mono and then put on both sides at full level, as a game expects.
    const int outChannels = channels == 1 ? 1 : 2;
    SDL_AudioStream* stream =
        SDL_NewAudioStream(SDL_AudioFormat(sdlFormat), Uint8(channels), rate, AUDIO_F32SYS,
                           Uint8(outChannels), AudioClip::SampleRate);
    if (!stream) {
        error = SDL_GetError();
        return false;
    }
    // The resampler holds back the last few hundred frames even when flushed: silence after the
    // sound pushes them out, and the output is cut to the sound's own length.
    constexpr std::size_t TAIL_FRAMES = 2048;
    std::vector<std::uint8_t> tail(TAIL_FRAMES * frameBytes, sdlFormat == AUDIO_U8 ? 0x80 : 0);
    bool ok = SDL_AudioStreamPut(stream, bytes, int(frames * frameBytes)) == 0 &&
              SDL_AudioStreamPut(stream, tail.data(), int(tail.size())) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
    std::size_t done = 0;
    // The stream hands its output over in pieces; read until it has nothing left.
    std::size_t have = 0;
    while (ok) {
        std::size_t room = std::size_t(SDL_AudioStreamAvailable(stream)) / sizeof(float) + 4096;
        out.resize(have + room);
        int got = SDL_AudioStreamGet(stream, out.data() + have, int(room * sizeof(float)));
        if (got < 0) ok = false;
        if (got <= 0) break;
        have += std::size_t(got) / sizeof(float);
    }
    const std::size_t length48 =
        std::size_t((std::uint64_t(frames) * AudioClip::SampleRate + std::uint64_t(rate) - 1) /
                    std::uint64_t(rate));
    done = std::min(have / std::size_t(outChannels), length48);
    if (!ok) error = SDL_GetError();
    SDL_FreeAudioStream(stream);
    if (!ok) {
        out.clear();
        return false;
    }
    detail::ToStereo(out, done, outChannels);
    return true;
}

}  // namespace engine
