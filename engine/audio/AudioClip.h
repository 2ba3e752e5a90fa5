#pragma once
// AudioClip: a sound decoded once, held as 32-bit float stereo at the mixer's rate, so the audio
// thread only copies and scales samples and never decodes. Shared read-only between threads.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    static constexpr int SampleRate = 48000;
    static constexpr int Channels = 2;

    // Decodes an Ogg Vorbis or WAV file (told apart by content, not by name) and converts it to
    // the mixer's format; none, with the decoder's message in `error`, when it cannot be read.
    static std::shared_ptr<const AudioClip> Load(const std::filesystem::path& file,
                                                 std::string* error = nullptr);
    // A clip from interleaved stereo samples at the mixer's rate (tones made in code, tests).
    static std::shared_ptr<const AudioClip> FromSamples(std::string name,
                                                        std::vector<float> interleaved);

    const std::string& Name() const { return _name; }
    // Sample frames (one left and one right sample each).
    std::size_t Frames() const { return _samples.size() / Channels; }
    float Length() const { return float(Frames()) / SampleRate; }
    const float* Samples() const { return _samples.data(); }

private:
    std::string _name;
    std::vector<float> _samples;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

}  // namespace engine
