/*
 * Decodes a movie with FFmpeg on a detached worker thread and hands its pictures to the player
 * through a bounded queue, its sound through an AudioStream. The worker opens the file, then reads
 * packet by packet; each picture is converted to RGBA and queued, and a full queue holds the
 * worker back until the player moves on. Picture times run on over repeats, so a looping clip
 * never jumps back in time. The queue, the buffer pool and the waiting flags are guarded by one
 * lock, and one condition variable wakes both sides; the stop, loop and wanted-time values are
 * read without it.
 */
#include "engine/video/VideoDecoder.h"

#include "engine/core/Memory.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <chrono>

namespace engine {
namespace {

// Workers may still be ending while the program exits, so what they touch last is never
// destroyed.
struct Workers {
    // Raised before a worker's thread exists and lowered under `lock`, so WaitForWorkers neither
    // misses a worker just started nor sleeps through the last one's end.
    std::atomic<int> running{0};
    std::mutex lock;
    std::condition_variable changed;
};
Workers& W() {
    static Workers* workers = new Workers();
    return *workers;
}

std::string AvMessage(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg calls this during blocking input; a non-zero result aborts the call. It lets Stop() break
// off a slow open or read. `opaque` is the decoder's stop flag, set in Open.
int Interrupted(void* opaque) {
    return static_cast<std::atomic<bool>*>(opaque)->load(std::memory_order_acquire) ? 1 : 0;
}

}  // namespace

// The library's state of one run, freed in one place whatever way the run ends.
struct DecoderRun {
    VideoDecoder& d;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // -1 stands for no such stream. No packet carries that index, so without usable sound the
    // sound packets are simply dropped in Loop.
    int videoIndex = -1, soundIndex = -1;
    AVRational timeBase{1, 1};
    double frameDuration = 0;
    // The first timestamp seen counts as time zero, for files that don't start at 0. It is kept
    // over repeats, so every pass maps the same picture to the same time within the pass.
    std::int64_t firstPts = AV_NOPTS_VALUE;
    double passOffset = 0;  // start of the current pass on the continuous line
    double passEnd = 0;     // end of the latest frame within the pass
    // Pictures taken in this pass: it numbers them, gives a time to those without a timestamp, and
    // shows at the end of the file whether anything could be decoded.
    std::int64_t passFrames = 0;
    std::string lastError;
    std::vector<float> soundOut;

    explicit DecoderRun(VideoDecoder& decoder) : d(decoder) {}
    // FFmpeg's free functions accept null members, so this also cleans up after an Open that gave
    // up half-way.
    ~DecoderRun() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        swr_free(&resampler);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        avformat_close_input(&format);
    }

    // `ctx` refers to the member itself, so a context allocated before a later step fails is still
    // freed by the destructor.
    bool OpenCodec(int index, AVCodecContext*& ctx, std::string& error) {
        AVStream* stream = format->streams[index];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) {
            error = "no decoder for the stream's codec";
            return false;
        }
        ctx = avcodec_alloc_context3(codec);
        int rc = avcodec_parameters_to_context(ctx, stream->codecpar);
        if (rc >= 0) {
            // The thread count only counts when set before avcodec_open2.
            ctx->thread_count = VideoDecoder::CODEC_THREADS;
            rc = avcodec_open2(ctx, codec, nullptr);
        }
        if (rc < 0) {
            error = AvMessage(rc);
            return false;
        }
        return true;
    }

    bool Open(bool withSound, std::string& error) {
        // Allocated by hand because the interrupt callback must be in place before
        // avformat_open_input, which may already block. If that call fails it frees the context
        // and nulls `format`.
        format = avformat_alloc_context();
        format->interrupt_callback.callback = Interrupted;
        format->interrupt_callback.opaque = &d._stop;
        int rc = avformat_open_input(&format, d._file.c_str(), nullptr, nullptr);
        if (rc < 0) {
            error = AvMessage(rc);
            return false;
        }
        rc = avformat_find_stream_info(format, nullptr);
        if (rc < 0) {
            error = AvMessage(rc);
            return false;
        }
        videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex < 0) {
            error = "no video stream";
            return false;
        }
        if (!OpenCodec(videoIndex, video, error)) return false;
        AVStream* stream = format->streams[videoIndex];
        timeBase = stream->time_base;
        // The average rate comes first, then FFmpeg's guessed base rate, then 25. For example
        // 30000/1001 gives 29.97 fps and a frame duration of about 0.0334 s.
        AVRational rate =
            stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
        double fps = rate.num && rate.den ? av_q2d(rate) : 25.0;
        frameDuration = 1.0 / fps;
        d._frameRate = fps;
        d._width = video->width;
        d._height = video->height;
        if (withSound) {
            soundIndex =
                av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
            std::string ignored;
            // A movie whose sound cannot be decoded still shows its picture.
            if (soundIndex >= 0 && (!OpenCodec(soundIndex, sound, ignored) || !OpenResampler()))
                soundIndex = -1;
        }
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return true;
    }

    bool OpenResampler() {
        // A rate beyond any recording's (768 kHz) is damage: the resampler would size its
        // filters by it.
        if (sound->sample_rate <= 0 || sound->sample_rate > 768000) return false;
        // Some files give only a channel count and no layout; FFmpeg's default layout for that
        // count is used then, with at least one channel.
        AVChannelLayout in{};
        if (sound->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || sound->ch_layout.nb_channels == 0)
            av_channel_layout_default(&in, std::max(sound->ch_layout.nb_channels, 1));
        else
            av_channel_layout_copy(&in, &sound->ch_layout);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        int rc = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_FLT, AudioMixer::SampleRate,
                                     &in, sound->sample_fmt, sound->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        return rc >= 0 && swr_init(resampler) >= 0;
    }

    // Converts and queues one decoded picture; false when the run should end.
    bool TakePicture() {
        // The best-effort timestamp also draws on the packet's decoding time, so it can exist
        // where `pts` is missing. With neither, the picture's number gives the time: at 25 fps the
        // third picture (passFrames 2) lies at 2 * 0.04 = 0.08 s.
        std::int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = frame->pts;
        double inPass;
        if (pts == AV_NOPTS_VALUE) {
            inPass = double(passFrames) * frameDuration;
        } else {
            if (firstPts == AV_NOPTS_VALUE) firstPts = pts;
            inPass = double(pts - firstPts) * av_q2d(timeBase);
        }
        double duration = frame->pkt_duration > 0 ? double(frame->pkt_duration) * av_q2d(timeBase)
                                                  : frameDuration;
        // The furthest end seen becomes the length of the pass: a last picture at 9.96 s lasting
        // 0.04 s gives 10 s.
        passEnd = std::max(passEnd, inPass + duration);
        const int w = frame->width, h = frame->height;
        // The scaler is kept while size and format stay the same and rebuilt when they change, so
        // a stream may change its picture size midway.
        scaler = sws_getCachedContext(scaler, w, h, AVPixelFormat(frame->format), w, h,
                                      AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) {
            d.Fail("cannot convert the picture format");
            return false;
        }
        VideoDecoder::Frame out;
        out.time = passOffset + inPass;
        out.index = passFrames++;
        out.width = w;
        out.height = h;
        // Four bytes a pixel, rows without padding: 1920 x 1080 needs 8,294,400 bytes. TakeBuffer
        // reuses memory of pictures already shown where it can.
        out.rgba = d.TakeBuffer(std::size_t(w) * h * 4);
        uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
        int strides[4] = {w * 4, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, strides);
        d._width = w;
        d._height = h;
        d._decoded.fetch_add(1);
        // This may block while the queue is full, which is what keeps the worker from decoding the
        // whole movie ahead.
        return d.Queue(std::move(out));
    }

    void TakeSound() {
        if (!d._audio) return;
        // An upper bound per channel that includes samples the resampler still holds, hence twice
        // as many floats for stereo. swr_convert then returns the real count, also per channel.
        int room = swr_get_out_samples(resampler, frame->nb_samples);
        if (room <= 0) return;
        soundOut.resize(std::size_t(room) * 2);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(soundOut.data())};
        int got = swr_convert(resampler, outPlanes, room,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (got > 0) d._audio->Push(soundOut.data(), std::size_t(got));
    }

    // Sends a packet (none: the end) and takes every frame it gives; false when the run ends.
    bool Decode(AVCodecContext* ctx, const AVPacket* p) {
        int rc = avcodec_send_packet(ctx, p);
        if (rc < 0 && rc != AVERROR_EOF) {
            // A damaged packet: the decoder goes on with the next one; remembered in case no
            // picture comes out at all.
            lastError = AvMessage(rc);
            return true;
        }
        // All frames are taken before the next packet goes in, so the codec never refuses one for
        // being full. EAGAIN means it needs another packet, EOF that it is drained.
        while (!d.Stopping()) {
            rc = avcodec_receive_frame(ctx, frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) {
                lastError = AvMessage(rc);
                return true;
            }
            // Only a picture can end the run; sound always lets it go on.
            bool go = ctx == video ? TakePicture() : (TakeSound(), true);
            av_frame_unref(frame);
            if (!go) return false;
        }
        return false;
    }

    // At the end of the file: the pass's length is known; loop or wait. False to end the run.
    bool EndOfPass() {
        // Codecs hold pictures back to reorder them; the empty packet makes them give up the last
        // ones, which count towards the pass's length.
        if (!Decode(video, nullptr)) return false;
        if (sound) Decode(sound, nullptr);
        // Without this check, a looping file that yields no picture would be read over and over
        // for ever.
        if (passFrames == 0) {
            d.Fail(lastError.empty() ? "no picture could be decoded" : lastError);
            return false;
        }
        // Set by the first complete pass and left alone afterwards, so all repeats are spaced by
        // the same length.
        if (d._passLength.load() < 0) d._passLength.store(passEnd, std::memory_order_release);
        double length = d._passLength.load();
        {
            std::unique_lock lock(d._lock);
            // Set even when looping, where the wait below returns at once. Otherwise the worker
            // sleeps here until SetLoop or Stop wakes it, and WaitFor stops waiting for pictures
            // that won't come.
            d._ended = true;
            d._changed.notify_all();
            d._changed.wait(lock, [&] { return d.Stopping() || d._loop.load(); });
            if (d.Stopping()) return false;
            d._ended = false;
        }
        // If the seek in the video stream fails, a second one accepts any position up to 0 in the
        // file as a whole.
        int rc = av_seek_frame(format, videoIndex, 0, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) rc = avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0);
        if (rc < 0) {
            d.Fail(AvMessage(rc));
            return false;
        }
        // A drained codec takes no more packets until it is flushed.
        avcodec_flush_buffers(video);
        if (sound) avcodec_flush_buffers(sound);
        // With a 10 s pass, the second starts at 10 and the third at 20 on the continuous line.
        passOffset += length;
        passEnd = 0;
        passFrames = 0;
        return true;
    }

    void Loop() {
        while (!d.Stopping()) {
            int rc = av_read_frame(format, packet);
            if (rc == AVERROR_EOF) {
                if (!EndOfPass()) return;
                continue;
            }
            if (rc < 0) {
                // A read broken off by Stop() also returns an error, which is not a failure of the
                // movie.
                if (!d.Stopping()) d.Fail(AvMessage(rc));
                return;
            }
            bool go = true;
            if (packet->stream_index == videoIndex)
                go = Decode(video, packet);
            else if (packet->stream_index == soundIndex)
                go = Decode(sound, packet);
            av_packet_unref(packet);
            if (!go) return;
        }
    }
};

// The fields are filled in before the thread starts, so the worker can read the file name and the
// sound stream without the lock.
std::shared_ptr<VideoDecoder> VideoDecoder::Start(std::string file, bool loop, bool withSound) {
    std::shared_ptr<VideoDecoder> d(new VideoDecoder());
    d->_file = std::move(file);
    d->_loop = loop;
    if (withSound) d->_audio = std::make_shared<AudioStream>();
    W().running.fetch_add(1);
    // The worker keeps its decoder alive; stopping only asks it to end, so nobody waits for it.
    std::thread([d]() mutable {
        d->Run();
        if (d->_audio) d->_audio->Close();
        // The pictures and the codec's buffers were this thread's: they go back to the system
        // (when the player let go first, the last owner is this thread).
        d.reset();
        ReturnFreedMemory();
        auto& w = W();
        std::lock_guard lock(w.lock);
        w.running.fetch_sub(1);
        w.changed.notify_all();
    }).detach();
    return d;
}

// There is no thread to join: the worker holds a share of the decoder until Run has returned, so
// destruction can't happen under it.
VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::Run() {
    DecoderRun run(*this);
    std::string error;
    if (!run.Open(_audio != nullptr, error)) {
        if (!Stopping()) Fail(error);
        return;
    }
    if (run.soundIndex < 0 && _audio) _audio->Close();
    // Set only after Open has stored the size and frame rate, so whoever sees it finds them filled
    // in.
    _prepared.store(true, std::memory_order_release);
    {
        // Taking the lock keeps the notification from falling between a waiter's check and its
        // sleep.
        std::lock_guard lock(_lock);
        _changed.notify_all();
    }
    run.Loop();
}

// The first error is kept; later ones are dropped, as they are often only its consequences.
void VideoDecoder::Fail(std::string message) {
    std::lock_guard lock(_lock);
    if (_failed) return;
    _failed = true;
    _error = std::move(message);
    _changed.notify_all();
}

bool VideoDecoder::Failed(std::string& message) const {
    std::lock_guard lock(_lock);
    if (_failed) message = _error;
    return _failed;
}

// The flag is set before the lock is taken, so a waiting thread either sees it in its check or is
// already asleep and gets woken.
void VideoDecoder::Stop() {
    _stop.store(true, std::memory_order_release);
    std::lock_guard lock(_lock);
    _changed.notify_all();
}

void VideoDecoder::SetLoop(bool loop) {
    if (_loop.exchange(loop) == loop) return;
    std::lock_guard lock(_lock);
    _changed.notify_all();
}

// The wanted time only moves forward. A worker held up by a full queue is woken, since pictures
// may now be superseded and make room.
void VideoDecoder::SetWanted(double time) {
    if (time <= _wanted.load()) return;
    _wanted.store(time);
    std::lock_guard lock(_lock);
    if (_workerWaiting) _changed.notify_all();
}

// Call with `_lock` held. A picture goes only when its successor is due too, so the one to show
// stays. With pictures at 0.00, 0.04 and 0.08 and 0.05 wanted, 0.00 is dropped and 0.04 kept.
void VideoDecoder::DropSuperseded() {
    const double wanted = _wanted.load();
    while (_queue.size() >= 2 && _queue[1].time <= wanted) {
        _pool.push_back(std::move(_queue.front().rgba));
        _queue.pop_front();
    }
}

PixelBuffer VideoDecoder::TakeBuffer(std::size_t size) {
    PixelBuffer buffer;
    {
        std::lock_guard lock(_lock);
        if (!_pool.empty()) {
            buffer = std::move(_pool.back());
            _pool.pop_back();
        }
    }
    // Resized outside the lock, so a large allocation doesn't hold up the player's thread.
    buffer.resize(size);
    return buffer;
}

bool VideoDecoder::Queue(Frame&& frame) {
    std::unique_lock lock(_lock);
    while (true) {
        if (Stopping()) return false;
        // Repeated after each wake-up: a worker that lags behind makes its own room by dropping
        // pictures nobody will show.
        DropSuperseded();
        if (_queue.size() < QUEUE_FRAMES) break;
        _workerWaiting = true;
        _changed.wait(lock);
        _workerWaiting = false;
    }
    // Wakes the player only for a picture later than the time it waits for, the condition WaitFor
    // checks.
    const bool wanted = _mainWaiting > 0 && frame.time > _mainWants;
    _queue.push_back(std::move(frame));
    if (wanted) _changed.notify_all();
    return true;
}

// Gives the latest picture due at `time` and recycles the earlier ones, along with the buffer
// `into` held. With 0.00, 0.04 and 0.08 queued, time 0.05 takes 0.04 and leaves 0.08. When none is
// due, `into` stays as it was.
bool VideoDecoder::TakeFrameAt(double time, Frame& into) {
    std::lock_guard lock(_lock);
    std::size_t take = 0;
    while (take < _queue.size() && _queue[take].time <= time) ++take;
    if (take == 0) return false;
    for (std::size_t i = 0; i + 1 < take; ++i) _pool.push_back(std::move(_queue[i].rgba));
    if (!into.rgba.empty()) _pool.push_back(std::move(into.rgba));
    into = std::move(_queue[take - 1]);
    _queue.erase(_queue.begin(), _queue.begin() + std::ptrdiff_t(take));
    // Keep the pool from growing past what the queue can hold.
    while (_pool.size() > QUEUE_FRAMES + 1) _pool.pop_back();
    if (_workerWaiting) _changed.notify_all();
    return true;
}

// Waits for a picture later than `time`: once it is queued, the one to show at `time` must have
// been decoded as well. True also comes back on failure, at the end of a pass or after Stop, so it
// doesn't promise a picture; false means the time ran out.
bool VideoDecoder::WaitFor(double time, double timeoutSeconds) {
    SetWanted(time);
    std::unique_lock lock(_lock);
    ++_mainWaiting;
    _mainWants = time;
    bool done = _changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] {
        if (_failed || _ended || Stopping()) return true;
        if (!_prepared.load()) return false;
        return !_queue.empty() && _queue.back().time > time;
    });
    --_mainWaiting;
    return done;
}

int VideoDecoder::RunningWorkers() {
    return W().running.load();
}

// Returns false if workers are still running when the time is up. It doesn't ask them to end;
// Stop() does that for each decoder.
bool VideoDecoder::WaitForWorkers(double timeoutSeconds) {
    auto& w = W();
    std::unique_lock lock(w.lock);
    return w.changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                              [&] { return w.running.load() == 0; });
}

}  // namespace engine
