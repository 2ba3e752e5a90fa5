// Movies in the browser: the browser's own muted <video> element decodes the file (no decoder
// of ours in the program) and plays it in real time; each frame of the game that shows the movie
// copies the element's latest picture, through a 2D canvas, into the frame handed to the player.
// The element tells when it has its first picture, its length, and any error, through
// vantor_video_state; a file that is missing, broken or never loads always ends in the error.
#include "engine/video/VideoDecoder.h"

#include <emscripten/emscripten.h>

#include <map>

#include "engine/platform/BrowserGlue.h"

namespace engine {
namespace {
// The element of each decoder, and back: the glue reports by element.
std::map<int, VideoDecoder*>& Decoders() {
    static std::map<int, VideoDecoder*> decoders;
    return decoders;
}
std::map<const VideoDecoder*, int>& Elements() {
    static std::map<const VideoDecoder*, int> elements;
    return elements;
}
int ElementOf(const VideoDecoder* decoder) {
    auto it = Elements().find(decoder);
    return it == Elements().end() ? 0 : it->second;
}
}  // namespace

// What the element reports; a friend of the decoder in all but name, through its own fields.
struct DecoderRun {
    static void State(VideoDecoder& d, int prepared, int width, int height, double duration,
                      const char* message) {
        if (message && *message) {
            d.Fail(message);
            return;
        }
        d._width.store(width);
        d._height.store(height);
        if (duration > 0) d._passLength.store(duration, std::memory_order_release);
        if (prepared) d._prepared.store(true, std::memory_order_release);
    }
};

std::shared_ptr<VideoDecoder> VideoDecoder::Start(std::string file, bool loop, bool) {
    std::shared_ptr<VideoDecoder> d(new VideoDecoder());
    d->_file = std::move(file);
    d->_loop.store(loop);
    int element = vantor_video_open(d->_file.c_str(), loop ? 1 : 0);
    Decoders()[element] = d.get();
    Elements()[d.get()] = element;
    return d;
}

VideoDecoder::~VideoDecoder() {
    Stop();
}

void VideoDecoder::Stop() {
    _stop.store(true, std::memory_order_release);
    int element = ElementOf(this);
    if (element == 0) return;
    vantor_video_close(element);
    Decoders().erase(element);
    Elements().erase(this);
}

void VideoDecoder::SetLoop(bool loop) {
    _loop.store(loop);
    if (int element = ElementOf(this)) vantor_video_set_loop(element, loop ? 1 : 0);
}

// The player asks for pictures only while it plays, and the element runs from then on.
void VideoDecoder::SetWanted(double time) {
    _wanted.store(time);
    if (int element = ElementOf(this)) vantor_video_play(element);
}

bool VideoDecoder::Failed(std::string& message) const {
    std::lock_guard lock(_lock);
    if (!_failed) return false;
    message = _error;
    return true;
}

void VideoDecoder::Fail(std::string message) {
    std::lock_guard lock(_lock);
    if (_failed) return;
    _failed = true;
    _error = std::move(message);
}

bool VideoDecoder::TakeFrameAt(double time, Frame& into) {
    int element = ElementOf(this);
    if (element == 0 || !Prepared()) return false;
    int width = 0, height = 0;
    if (!vantor_video_frame(element, &width, &height)) return false;
    std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    into.rgba.resize(bytes);
    vantor_video_copy(element, into.rgba.data(), int(bytes));
    into.width = width;
    into.height = height;
    into.time = time;
    into.index = std::int64_t(_decoded.fetch_add(1));
    return true;
}

// Nothing to wait for on the page's only thread: the element works between frames.
bool VideoDecoder::WaitFor(double, double) {
    std::string message;
    return Prepared() || Failed(message);
}

int VideoDecoder::RunningWorkers() {
    return 0;
}
bool VideoDecoder::WaitForWorkers(double) {
    return true;
}

}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void vantor_video_state(int element, int prepared, int width,
                                                        int height, double duration,
                                                        const char* message) {
    auto it = engine::Decoders().find(element);
    if (it == engine::Decoders().end()) return;
    engine::DecoderRun::State(*it->second, prepared, width, height, duration, message);
}
