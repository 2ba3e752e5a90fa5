#pragma once
// AudioMixer: the one mixer of the process. Voices (playing clips and streams) go through a group
// (music or effects) and then the master group; each group's level is an exposed decibel
// parameter ("MasterVol", "MusicVol", "SoundEffectsVol"), -80 dB and below being silence.
//
// Mixing runs on SDL's audio thread once a device is open. The main thread only posts commands
// (start, stop, pause, volume, loop, group) and reads what the audio thread reports through
// atomics, so no lock is held while samples are mixed. Without a device (tests, servers, a
// machine without a sound card) the frame loop mixes as much as each frame lasted in real time
// and lets it go, so sounds still start, run and end; a test that measures the samples takes the
// mixer by hand (SetDrivenByHand) and pulls exactly what it wants on its own thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

enum class AudioGroup { Master, Music, Effects };

// What the audio thread reports about one voice, read by its owner on the main thread.
struct VoiceReport {
    std::atomic<std::uint64_t> position{0};  // sample frames into the clip (wraps with a loop)
    std::atomic<std::uint64_t> mixed{0};     // sample frames mixed since the start
    std::atomic<bool> finished{false};       // reached its end (or was stopped)
};

// Float stereo frames handed from a decoder thread to the mixer: one writer, one reader, no lock.
// A full buffer takes what fits and drops the rest, so a decoder never waits for a device that
// is not pulling.
class AudioStream {
public:
    explicit AudioStream(std::size_t capacityFrames = AudioClip::SampleRate);
    // Writer side: frames written.
    std::size_t Push(const float* interleaved, std::size_t frames);
    // The writer has no more to give: the voice ends once the buffer has run dry.
    void Close() { _closed.store(true, std::memory_order_release); }
    bool Closed() const { return _closed.load(std::memory_order_acquire); }
    // Reader side: frames copied to `out`.
    std::size_t Pop(float* out, std::size_t frames);
    std::size_t Available() const;
    // Forgets what is buffered (reader side only, or while nobody reads).
    void Clear();

private:
    std::vector<float> _buffer;
    std::size_t _capacity;
    std::atomic<std::size_t> _read{0}, _write{0};
    std::atomic<bool> _closed{false};
};

class AudioMixer {
public:
    static constexpr int SampleRate = AudioClip::SampleRate;

    // Parameters by name, in decibels: "MasterVol", "MusicVol", "SoundEffectsVol". False for an
    // unknown name.
    static bool SetFloat(const std::string& name, float decibels);
    static bool GetFloat(const std::string& name, float& decibels);
    static void SetGroupLevel(AudioGroup group, float decibels);
    static float GroupLevel(AudioGroup group);
    // Gain of a level: 0 at -80 dB and below, else 10^(dB/20).
    static float GainOf(float decibels);

    // Opens SDL's audio device, trying the dummy driver when no real one answers (so a machine
    // without a sound card still runs the audio thread). False when no device could be opened:
    // the mixer then waits for Pull.
    static bool OpenDevice();
    static void CloseDevice();
    static bool HasDevice();
    // The SDL driver in use, empty without a device.
    static std::string DriverName();

    // Without a device: applies the posted commands and mixes `frames` stereo frames into `out`
    // (2 x frames floats, overwritten). With a device it does nothing and returns false.
    static bool Pull(float* out, std::size_t frames);
    // Without a device, the frame loop mixes nothing while the mixer is driven by hand.
    static void SetDrivenByHand(bool byHand);
    // Makes the current engine's frame loop drive the mixer while there is no device (once per
    // engine); the sources and the video player call it when they start a voice.
    static void FollowFrameLoop();

    // Stops every voice, sets every level back to 0 dB and hands the mixer back to the frame
    // loop (between tests).
    static void Reset();

    // Voices, for the audio sources and the video player. Each start returns a voice id.
    using VoiceId = std::uint64_t;
    struct VoiceSettings {
        float volume = 1.0f;  // linear, 0 to 1
        bool loop = false;
        bool paused = false;
        AudioGroup group = AudioGroup::Master;
    };
    static VoiceId StartClip(AudioClipRef clip, const VoiceSettings& settings,
                             std::shared_ptr<VoiceReport> report);
    static VoiceId StartStream(std::shared_ptr<AudioStream> stream, const VoiceSettings& settings,
                               std::shared_ptr<VoiceReport> report);
    static void StopVoice(VoiceId id);
    static void UpdateVoice(VoiceId id, const VoiceSettings& settings);
    // Voices the mixer holds after the commands applied so far (tests and benchmarks).
    static std::size_t VoiceCount();
};

}  // namespace engine
