#pragma once
// AudioSource: a sound on a scene object, played through the mixer. The fields may be changed at
// any time; a playing source hands the changes to the mixer once per frame. Whether it plays and
// its playback time come from the samples the mixer has actually mixed, so a source without a
// device advances only as the mixer is pulled.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioClipRef Clip;
    float Volume = 1.0f;  // linear, 0 to 1
    bool Loop = false;
    AudioGroup Output = AudioGroup::Master;
    // Plays the clip once the source is first started.
    bool PlayOnStart = false;

    // Plays the clip from its start (a playing clip starts over); without a clip, nothing.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool IsPaused() const { return _paused; }
    // Playing and not paused; false once a clip without a loop has been mixed to its end.
    bool IsPlaying() const;
    // Seconds into the clip, as mixed (wraps with a loop).
    float PlaybackTime() const;
    // How many times Play was called, for tests and debugging.
    int PlayCount() const { return _plays; }

    void OnStart() override;
    void OnFrame() override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    AudioMixer::VoiceSettings Settings() const;
    AudioMixer::VoiceId _voice = 0;
    std::shared_ptr<VoiceReport> _report;
    AudioMixer::VoiceSettings _sent;
    bool _paused = false;
    int _plays = 0;
};

}  // namespace engine
