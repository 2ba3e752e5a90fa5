#include "engine/audio/AudioSource.h"

#include "engine/core/Time.h"

namespace engine {

void AudioSource::Play() {
    _playing = true;
    _time = 0.0f;
    ++_plays;
}

void AudioSource::Stop() {
    _playing = false;
    _time = 0.0f;
}

void AudioSource::OnFrame() {
    if (!_playing) return;
    _time += Time::UnscaledDelta();
    if (ClipLength > 0 && _time >= ClipLength) {
        if (Loop)
            _time -= ClipLength;
        else
            Stop();
    }
}

}  // namespace engine
