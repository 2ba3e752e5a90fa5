#include "engine/audio/AudioConvert.h"

#include <SDL.h>

#include "engine/audio/AudioClip.h"

namespace engine {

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
