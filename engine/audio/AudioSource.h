#pragma once
// AudioSource: a sound on a scene object. Headless, it keeps what a mixer would need: the clip,
// the volume, whether it plays and for how long; a window build hands the same calls to a device.
#include <string>

#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    std::string Clip;
    float Volume = 1.0f;
    // Length of the clip in seconds; 0 for a clip of unknown length (plays until stopped).
    float ClipLength = 0.0f;
    bool Loop = false;

    // Plays the clip from its start (a playing clip starts over).
    void Play();
    void Stop();
    bool IsPlaying() const { return _playing; }
    float PlaybackTime() const { return _time; }
    // How many times Play was called, for tests and debugging.
    int PlayCount() const { return _plays; }

    void OnFrame() override;
    void OnDisable() override { Stop(); }

private:
    bool _playing = false;
    float _time = 0.0f;
    int _plays = 0;
};

}  // namespace engine
