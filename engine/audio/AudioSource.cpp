/*
 * Plays one clip at a time as a mixer voice, keeping its id, its report and the settings last
 * sent. Play replaces the voice, and OnFrame forwards field changes.
 */
#include "engine/audio/AudioSource.h"

namespace engine {

AudioMixer::VoiceSettings AudioSource::Settings() const {
    return {Volume, Loop, _paused, Output};
}

void AudioSource::Play() {
    // Counted even when there is no clip to play.
    ++_plays;
    Stop();
    if (!Clip) return;
    _paused = false;
    // A fresh report for each play, so the old voice's end cannot mark the new one finished.
    _report = std::make_shared<VoiceReport>();
    _sent = Settings();
    _voice = AudioMixer::StartClip(Clip, _sent, _report);
}

void AudioSource::Stop() {
    if (_voice) AudioMixer::StopVoice(_voice);
    _voice = 0;
    _report.reset();
    _paused = false;
}

void AudioSource::Pause() {
    if (!_voice || _paused) return;
    _paused = true;
    _sent = Settings();
    AudioMixer::UpdateVoice(_voice, _sent);
}

void AudioSource::UnPause() {
    if (!_voice || !_paused) return;
    _paused = false;
    _sent = Settings();
    AudioMixer::UpdateVoice(_voice, _sent);
}

bool AudioSource::IsPlaying() const {
    return _voice && !_paused && !_report->finished.load(std::memory_order_acquire);
}

float AudioSource::PlaybackTime() const {
    if (!_voice) return 0.0f;
    return float(_report->position.load(std::memory_order_relaxed)) / AudioMixer::SampleRate;
}

void AudioSource::OnStart() {
    if (PlayOnStart) Play();
}

void AudioSource::OnFrame() {
    if (!_voice) return;
    auto now = Settings();
    // The pause state is not compared, because Pause and UnPause send it themselves.
    if (now.volume != _sent.volume || now.loop != _sent.loop || now.group != _sent.group) {
        _sent = now;
        AudioMixer::UpdateVoice(_voice, _sent);
    }
}

}  // namespace engine
