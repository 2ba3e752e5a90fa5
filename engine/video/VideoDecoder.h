#pragma once
// VideoDecoder: one run of a movie file on a worker thread. The worker opens the file, decodes
// pictures (converted to RGBA) into a small bounded queue and the sound track into an audio
// stream. Frame times run on one continuous line: with a loop, the second pass's first frame
// comes right after the first pass's length. The main thread only takes frames, asks and reads
// atomics; it never waits for the worker (WaitFor, for tests, is the one exception it asks for).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/video/VideoPicture.h"

namespace engine {

class VideoDecoder : public std::enable_shared_from_this<VideoDecoder> {
public:
    // Frames decoded ahead of the one shown.
    static constexpr std::size_t QUEUE_FRAMES = 4;
    // Codec threads, the same for the player and its benchmark's bare loop.
    static constexpr int CODEC_THREADS = 2;

    struct Frame {
        double time = 0;            // on the continuous line, seconds
        std::int64_t index = 0;     // frame number within its pass
        int width = 0, height = 0;  // of this frame: a stream may change size midway
        PixelBuffer rgba;
    };

    // Starts the worker; `withSound` decodes the sound track into Audio().
    static std::shared_ptr<VideoDecoder> Start(std::string file, bool loop, bool withSound);
    ~VideoDecoder();

    // Asks the worker to end and lets it go; returns at once.
    void Stop();
    void SetLoop(bool loop);
    // The time the player shows now (or wants next): frames before it may be dropped.
    void SetWanted(double time);

    bool Prepared() const { return _prepared.load(std::memory_order_acquire); }
    // True, with the library's message, once the file has failed to open or decode.
    bool Failed(std::string& message) const;
    int Width() const { return _width.load(); }
    int Height() const { return _height.load(); }
    double FrameRate() const { return _frameRate.load(); }
    // The length of one pass, known once the worker has reached the end of the file; below 0
    // until then.
    double PassLength() const { return _passLength.load(std::memory_order_acquire); }
    // Frames decoded so far, every pass counted.
    std::uint64_t Decoded() const { return _decoded.load(); }
    std::shared_ptr<AudioStream> Audio() const { return _audio; }

    // The latest decoded frame with a time at or before `time`, swapped into `into` (whose old
    // buffer is kept for reuse); the frames before it are dropped. False when there is none.
    bool TakeFrameAt(double time, Frame& into);
    // Blocks until the frame for `time` has been decoded, the file has ended or failed, or
    // `timeoutSeconds` of real time have passed. For tests and benchmarks that step a clock.
    bool WaitFor(double time, double timeoutSeconds);

    // Workers still running (stopped ones finish on their own); for tests and benchmarks.
    static int RunningWorkers();
    static bool WaitForWorkers(double timeoutSeconds);

private:
    VideoDecoder() = default;
    void Run();
    void Fail(std::string message);
    // Worker side: queues a converted frame, waiting while the queue is full.
    bool Queue(Frame&& frame);
    PixelBuffer TakeBuffer(std::size_t size);
    void DropSuperseded();  // with _lock held
    bool Stopping() const { return _stop.load(std::memory_order_acquire); }
    friend struct DecoderRun;

    std::string _file;
    std::shared_ptr<AudioStream> _audio;

    mutable std::mutex _lock;
    std::condition_variable _changed;
    std::deque<Frame> _queue;
    std::vector<PixelBuffer> _pool;
    std::string _error;
    bool _failed = false;
    bool _ended = false;  // the worker reached the end of the file and waits (no loop)
    // Who sleeps on _changed, so that a frame handed over wakes only someone who needs it.
    bool _workerWaiting = false;
    int _mainWaiting = 0;
    double _mainWants = 0;

    std::atomic<bool> _stop{false};
    std::atomic<bool> _loop{false};
    std::atomic<bool> _prepared{false};
    std::atomic<double> _wanted{0};
    std::atomic<double> _passLength{-1};
    std::atomic<int> _width{0}, _height{0};
    std::atomic<double> _frameRate{0};
    std::atomic<std::uint64_t> _decoded{0};
};

}  // namespace engine
