#pragma once
// VideoPlayer: plays a movie on a scene object. Its source is a clip or a file address; Prepare
// starts decoding on a worker thread, Play shows frames by their presentation time on the
// engine's game clock (so a stepped test sees the same frames on every machine), and the sound
// track plays through the mixer with the volume and group of the audio source on the same object
// (or AudioOutput). Reaching the end of the clip and failing are announced to the handlers added
// with AddEndReached / AddErrorReceived; a file that cannot be opened or decoded always ends with
// the error notification carrying the decoder's message.
//
// Drawing: Picture() is the latest frame (see VideoPicture). Play hands Feed() to TargetCamera
// (the movie fills its picture area) and TargetSurface (a sprite-like rectangle); the renderer
// reads it once per drawn frame and uploads the pixels only when their version changed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/Surfaces.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoPicture.h"

namespace engine {

class VideoDecoder;

enum class VideoSource { VideoClip, Url };

class VideoPlayer : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    // Starts playing once the component is first started.
    bool PlayOnStart = true;
    // Where the sound track's volume and group come from; none: the audio source on this object,
    // else full volume on the master group.
    Ref<AudioSource> AudioOutput;
    // Where the picture is drawn; either, both or none (then only Picture() shows it).
    Ref<Camera> TargetCamera;
    Ref<PictureSurface> TargetSurface;

    VideoSource Source() const { return _source; }
    void SetSource(VideoSource source);
    const VideoClipRef& Clip() const { return _clip; }
    void SetClip(VideoClipRef clip);
    const std::string& Url() const { return _url; }
    void SetUrl(std::string url);
    bool IsLooping() const { return _loop; }
    void SetLooping(bool loop);

    // Starts opening and decoding the source on a worker thread; returns at once.
    void Prepare();
    bool IsPrepared() const;
    // Plays what is loaded (preparing it first when needed); a paused movie goes on where it was,
    // one that had ended starts again.
    void Play();
    void Pause();
    // Ends the movie: the decoder goes, the picture is cleared, the time is back at 0.
    void Stop();
    bool IsPlaying() const { return _playing && !_paused; }
    bool IsPaused() const { return _playing && _paused; }

    // Seconds into the current pass of the clip, on the game clock.
    double Time() const { return _clock - _passStart; }
    // Number of the frame shown within its pass; -1 before the first.
    std::int64_t Frame() const { return _frameIndex; }
    // Of the prepared clip; 0 until known. The length is known once the whole file was read.
    int Width() const;
    int Height() const;
    double FrameRate() const;
    double Length() const;

    // The latest frame; none before the first frame and after Stop.
    const VideoPicture* Picture() const { return _picture.rgba.empty() ? nullptr : &_picture; }
    // The picture as the renderer asks for it; nothing once the player is gone or stopped.
    PictureSource Feed() const;
    static PictureFrame FrameOf(const VideoPicture* picture);

    using HandlerId = std::uint64_t;
    HandlerId AddEndReached(std::function<void(VideoPlayer&)> handler);
    HandlerId AddErrorReceived(std::function<void(VideoPlayer&, const std::string&)> handler);
    void RemoveHandler(HandlerId id);

    // For tests and benchmarks that step the game clock: blocks until the frame to be shown
    // `ahead` seconds of playback from now has been decoded (or the movie has ended or failed,
    // or `timeoutSeconds` of real time have passed). The frame loop itself never waits.
    bool WaitForFrame(double ahead, double timeoutSeconds = 10.0);
    // Blocks until the source has been opened or has failed (tests and benchmarks).
    bool WaitUntilPrepared(double timeoutSeconds = 10.0);

    void OnStart() override;
    void OnFrame() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::string SourceFile() const;
    void StartSound();
    AudioMixer::VoiceSettings SoundSettings() const;
    void ShowFrameAt(double time);
    void EndOfPass();
    void ReportError(const std::string& message);
    void DropDecoder();

    VideoSource _source = VideoSource::VideoClip;
    VideoClipRef _clip;
    std::string _url;
    bool _loop = false;

    std::shared_ptr<VideoDecoder> _decoder;
    bool _playing = false;
    bool _paused = false;
    bool _ended = false;
    std::uint64_t _playFrame = 0;
    double _clock = 0;      // continuous playback time of this run
    double _passStart = 0;  // where the current pass began on it
    std::int64_t _frameIndex = -1;
    VideoPicture _picture;
    PixelBuffer _spare;

    AudioMixer::VoiceId _voice = 0;
    AudioMixer::VoiceSettings _soundSent;

    struct Handler {
        HandlerId id;
        std::function<void(VideoPlayer&)> end;
        std::function<void(VideoPlayer&, const std::string&)> error;
    };
    std::vector<Handler> _handlers;
    HandlerId _nextHandler = 1;
};

}  // namespace engine
