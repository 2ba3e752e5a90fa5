// The browser build has no FFmpeg: sound is resampled by SDL's own audio stream.
#include <SDL.h>

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConvertParts.h"

namespace engine::detail {

bool Resample(const SoundIn& in, int outChannels, std::vector<float>& out, std::size_t& done,
              std::string& error) {
    const std::size_t frameBytes = std::size_t(in.sampleBytes * in.channels);
    SDL_AudioStream* stream =
        SDL_NewAudioStream(SDL_AudioFormat(in.sdlFormat), Uint8(in.channels), in.rate, AUDIO_F32SYS,
                           Uint8(outChannels), AudioClip::SampleRate);
    if (!stream) {
        error = SDL_GetError();
        return false;
    }
    // The resampler holds back the last few hundred frames even when flushed: silence after the
    // sound pushes them out, and the output is cut to the sound's own length.
    constexpr std::size_t TAIL_FRAMES = 2048;
    std::vector<std::uint8_t> tail(TAIL_FRAMES * frameBytes, in.sdlFormat == AUDIO_U8 ? 0x80 : 0);
    bool ok = SDL_AudioStreamPut(stream, in.bytes, int(in.frames * frameBytes)) == 0 &&
              SDL_AudioStreamPut(stream, tail.data(), int(tail.size())) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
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
    const std::size_t length48 = std::size_t(
        (std::uint64_t(in.frames) * AudioClip::SampleRate + std::uint64_t(in.rate) - 1) /
        std::uint64_t(in.rate));
    done = std::min(have / std::size_t(outChannels), length48);
    if (!ok) error = SDL_GetError();
    SDL_FreeAudioStream(stream);
    return ok;
}

}  // namespace engine::detail
