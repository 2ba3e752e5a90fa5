/*
 * Drives a movie from the frame loop: OnFrame moves a clock on by the game's delta, asks the
 * decoder for the frame due at that time and swaps it into the picture that Feed passes to the
 * renderer. The clock runs on across loops while _passStart marks where the current pass began, so
 * the two are reset together. Stop drops the decoder and the voice, and the next Prepare makes a
 * new decoder. Handlers run from OnFrame, after the player's own state has been updated.
 */
#include "engine/video/VideoPlayer.h"

#include "engine/core/Memory.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/video/VideoDecoder.h"

namespace engine {

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() {
    DropDecoder();
}

void VideoPlayer::SetSource(VideoSource source) {
    if (source == _source) return;
    Stop();
    _source = source;
}

void VideoPlayer::SetClip(VideoClipRef clip) {
    if (clip == _clip) return;
    // A clip set while the address is the source leaves the running movie alone.
    if (_source == VideoSource::VideoClip) Stop();
    _clip = std::move(clip);
}

void VideoPlayer::SetUrl(std::string url) {
    if (url == _url) return;
    if (_source == VideoSource::Url) Stop();
    _url = std::move(url);
}

void VideoPlayer::SetLooping(bool loop) {
    _loop = loop;
    if (_decoder) _decoder->SetLoop(loop);
}

std::string VideoPlayer::SourceFile() const {
    if (_source == VideoSource::VideoClip) return _clip ? _clip->File().string() : std::string();
    constexpr std::string_view scheme = "file://";
    if (_url.starts_with(scheme)) return _url.substr(scheme.size());
    return _url;
}

void VideoPlayer::Prepare() {
    if (_decoder) return;
    _ended = false;
    _clock = _passStart = 0;
    _frameIndex = -1;
    // A missing source fails in the worker like an unreadable file, so it is announced the same
    // way, from the frame loop.
    _decoder = VideoDecoder::Start(SourceFile(), _loop, true);
}

bool VideoPlayer::IsPrepared() const {
    return _decoder && _decoder->Prepared();
}

void VideoPlayer::Play() {
    // An ended movie still holds its decoder, which would make Prepare return early, so it is
    // dropped here to open the file again from time 0.
    if (_ended) Stop();
    if (!_decoder) Prepare();
    if (_playing && !_paused) return;
    _playing = true;
    _paused = false;
    // Time starts to run with the next frame, whichever way round Play and OnFrame come.
    _playFrame = Time::Frame();
    if (TargetCamera) TargetCamera->Picture = Feed();
    if (TargetSurface) TargetSurface->Source = Feed();
    StartSound();
}

PictureFrame VideoPlayer::FrameOf(const VideoPicture* picture) {
    if (!picture || picture->rgba.empty()) return {};
    return {picture->rgba.data(), picture->width, picture->height, picture->version};
}

PictureSource VideoPlayer::Feed() const {
    // The function may outlive the player, so it checks the reference on every call; after Stop it
    // gives an empty frame and can stay attached.
    Ref<const VideoPlayer> self(this);
    return [self] { return self ? FrameOf(self->Picture()) : PictureFrame{}; };
}

void VideoPlayer::Pause() {
    if (!_playing || _paused) return;
    _paused = true;
    if (_voice) {
        _soundSent = SoundSettings();
        AudioMixer::UpdateVoice(_voice, _soundSent);
    }
}

void VideoPlayer::Stop() {
    DropDecoder();
    _playing = _paused = _ended = false;
    _clock = _passStart = 0;
    _frameIndex = -1;
    if (!_picture.rgba.empty()) {
        // The buffer is kept for the next run. The version goes on growing instead of restarting,
        // so a new run's frames never carry a number a drawer has already seen.
        _spare = std::move(_picture.rgba);
        _picture.rgba.clear();
        ++_picture.version;
    }
}

void VideoPlayer::DropDecoder() {
    if (_voice) AudioMixer::StopVoice(_voice);
    _voice = 0;
    if (!_decoder) return;
    _decoder->Stop();
    _decoder.reset();
    ReturnFreedMemory();
}

int VideoPlayer::Width() const {
    return _decoder ? _decoder->Width() : _picture.width;
}
int VideoPlayer::Height() const {
    return _decoder ? _decoder->Height() : _picture.height;
}
double VideoPlayer::FrameRate() const {
    return _decoder ? _decoder->FrameRate() : 0.0;
}
double VideoPlayer::Length() const {
    double length = _decoder ? _decoder->PassLength() : -1;
    return length > 0 ? length : 0.0;
}

AudioMixer::VoiceSettings VideoPlayer::SoundSettings() const {
    AudioSource* source = AudioOutput ? AudioOutput.Get() : GetComponent<AudioSource>();
    AudioMixer::VoiceSettings s;
    if (source) {
        s.volume = source->Volume;
        s.group = source->Output;
    }
    s.paused = _paused;
    return s;
}

void VideoPlayer::StartSound() {
    if (!_decoder || !_decoder->Audio()) return;
    _soundSent = SoundSettings();
    if (_voice)
        AudioMixer::UpdateVoice(_voice, _soundSent);
    else
        _voice = AudioMixer::StartStream(_decoder->Audio(), _soundSent, nullptr);
}

VideoPlayer::HandlerId VideoPlayer::AddEndReached(std::function<void(VideoPlayer&)> handler) {
    // Both kinds of handler share one list and one id counter, so RemoveHandler needs no kind; ids
    // start at 1 and are not reused.
    _handlers.push_back({_nextHandler, std::move(handler), nullptr});
    return _nextHandler++;
}

VideoPlayer::HandlerId VideoPlayer::AddErrorReceived(
    std::function<void(VideoPlayer&, const std::string&)> handler) {
    _handlers.push_back({_nextHandler, nullptr, std::move(handler)});
    return _nextHandler++;
}

void VideoPlayer::RemoveHandler(HandlerId id) {
    std::erase_if(_handlers, [id](const Handler& h) { return h.id == id; });
}

void VideoPlayer::ShowFrameAt(double time) {
    VideoDecoder::Frame incoming;
    // Buffers rotate instead of being allocated per frame: the spare goes in to be filled, is
    // swapped with the shown one, and the old one becomes the spare. With no new frame the picture
    // and its version stay as they are.
    incoming.rgba = std::move(_spare);
    if (_decoder->TakeFrameAt(time, incoming)) {
        _picture.rgba.swap(incoming.rgba);
        _picture.width = incoming.width;
        _picture.height = incoming.height;
        ++_picture.version;
        _frameIndex = incoming.index;
    }
    _spare = std::move(incoming.rgba);
}

void VideoPlayer::ReportError(const std::string& message) {
    // Stopping first drops the failed decoder, so the error is announced once and a handler may
    // call Play to start afresh.
    Stop();
    Ref<VideoPlayer> self(this);
    auto handlers = _handlers;  // handlers may add or remove handlers
    for (auto& h : handlers) {
        if (!self) return;
        if (h.error) h.error(*this, message);
    }
}

void VideoPlayer::EndOfPass() {
    const double length = _decoder->PassLength();
    // The caller has checked that length is above 0, or this loop would not end. With length 10,
    // start 0 and clock 20.5 the start moves to 20 and Time() gives 0.5; the handlers still run
    // once.
    if (_loop) {
        while (_clock - _passStart >= length) _passStart += length;
    } else {
        // The last frame stays on show; Play starts the clip again.
        ShowFrameAt(_passStart + length);
        // The overshoot is cut off, so Time() rests exactly at the length.
        _clock = _passStart + length;
        _playing = _paused = false;
        _ended = true;
        if (_voice) AudioMixer::StopVoice(_voice);
        _voice = 0;
    }
    Ref<VideoPlayer> self(this);
    auto handlers = _handlers;
    for (auto& h : handlers) {
        if (!self) return;
        if (h.end) h.end(*this);
    }
}

void VideoPlayer::OnStart() {
    if (PlayOnStart) Play();
}

void VideoPlayer::OnFrame() {
    if (!_decoder) return;
    std::string message;
    if (_decoder->Failed(message)) {
        ReportError(message);
        return;
    }
    if (!IsPlaying() || !_decoder->Prepared()) return;
    // The frame in which Play was called adds no time, so playback begins at 0 and not one delta
    // in.
    if (Time::Frame() != _playFrame) _clock += Time::Delta();
    const double length = _decoder->PassLength();
    if (length > 0 && _clock - _passStart >= length) {
        Ref<VideoPlayer> self(this);
        EndOfPass();
        // A handler may have destroyed, stopped or paused the player, or the clip may have ended
        // without looping.
        if (!self || !IsPlaying() || !_decoder) return;
    }
    ShowFrameAt(_clock);
    _decoder->SetWanted(_clock);
    if (_voice) {
        auto now = SoundSettings();
        // The audio source's fields can change without notice, so they are compared each frame;
        // the paused flag is left out because Pause and Play send it themselves.
        if (now.volume != _soundSent.volume || now.group != _soundSent.group) {
            _soundSent = now;
            AudioMixer::UpdateVoice(_voice, _soundSent);
        }
    }
}

void VideoPlayer::OnDisable() {
    Stop();
}
void VideoPlayer::OnDestroy() {
    DropDecoder();
}

// True also when the source failed; IsPrepared tells the two apart.
bool VideoPlayer::WaitUntilPrepared(double timeoutSeconds) {
    if (!_decoder) return false;
    _decoder->WaitFor(-1.0, timeoutSeconds);
    std::string message;
    return _decoder->Prepared() || _decoder->Failed(message);
}

bool VideoPlayer::WaitForFrame(double ahead, double timeoutSeconds) {
    if (!_decoder) return false;
    return _decoder->WaitFor(_clock + ahead, timeoutSeconds);
}

}  // namespace engine
