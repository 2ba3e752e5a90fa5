// Movie decoding: 1080p frames decoded and converted to RGBA per second by the video player,
// against a bare libav decode-and-convert loop over the same file, in the same run. The file is
// made here, in a temporary folder, so nothing large sits in the tree.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/core/Core.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"

namespace {

// FRAMES is both what MakeClip encodes and what each benchmark demands back. WIDTH and HEIGHT must
// stay even, since the 4:2:0 chroma planes are half of each.
constexpr int WIDTH = 1920, HEIGHT = 1080, FPS = 30, FRAMES = 120;

std::string g_file;

// A 4-second 1080p H.264 clip of moving gradients (MPEG-4 part 2 where x264 is missing).
bool MakeClip(const std::string& path) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVFormatContext* fmt = nullptr;
    if (!codec || avformat_alloc_output_context2(&fmt, nullptr, nullptr, path.c_str()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(fmt, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = WIDTH;
    c->height = HEIGHT;
    c->time_base = {1, FPS};
    c->framerate = {FPS, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = FPS;
    c->bit_rate = 8'000'000;
    // Must be set before avcodec_open2: such containers keep the codec's headers in the file
    // header, and the encoder then puts them in extradata, which avcodec_parameters_from_context
    // copies to the stream.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", "ultrafast", 0);
    bool ok = avcodec_open2(c, codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, c) >= 0;
    // Only a request: avformat_write_header may pick a finer unit, so drain rescales each packet's
    // timestamps. With 1/15360 chosen, for instance, frame 1 would be stamped 512.
    stream->time_base = c->time_base;
    ok = ok && avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(fmt, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = WIDTH;
    frame->height = HEIGHT;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    AVPacket* packet = av_packet_alloc();
    // Takes packets until the encoder wants more input or is finished, both negative results.
    // av_interleaved_write_frame takes over the packet's data and leaves it blank for the next
    // turn.
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) >= 0) {
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(fmt, packet);
        }
    };
    // One turn more than there are frames: at i == 120 a null frame tells the encoder to give up
    // the pictures it still holds, without which the clip's end could be lost.
    for (int i = 0; ok && i <= FRAMES; ++i) {
        if (i == FRAMES) {
            avcodec_send_frame(c, nullptr);
            drain();
            break;
        }
        // The encoder may still refer to the last picture's buffer; this gives the frame a buffer
        // of its own before it is drawn over.
        av_frame_make_writable(frame);
        // Rows are linesize apart, which may exceed the width. For example, x = 100, y = 50, i =
        // 10 gives 100 + 50 + 40 + 9 = 199.
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                frame->data[0][y * frame->linesize[0] + x] =
                    uint8_t(x + y + i * 4 + ((x * y) >> 9));
        // Chroma drifts the other way and wraps below zero: p = 1, x = 0, i = 119 gives 60 - 238 =
        // -178, stored as 78.
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < HEIGHT / 2; ++y)
                for (int x = 0; x < WIDTH / 2; ++x)
                    frame->data[p][y * frame->linesize[p] + x] = uint8_t(p * 60 + x / 8 - i * 2);
        frame->pts = i;
        ok = avcodec_send_frame(c, frame) >= 0;
        drain();
    }
    // The MP4 index is written here, so the file can't be played without it; it also needs the
    // header to have been written, hence the test.
    if (ok) av_write_trailer(fmt);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

// The baseline: open, decode every picture and convert it to RGBA, nothing else.
int BareDecode(const std::string& path, std::vector<uint8_t>& rgba) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return 0;
    avformat_find_stream_info(fmt, nullptr);
    int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* stream = fmt->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, stream->codecpar);
    // As many threads as the player's decoder, so the ratio doesn't measure a difference in
    // threading. It has to be set before the codec is opened.
    c->thread_count = engine::VideoDecoder::CODEC_THREADS;
    avcodec_open2(c, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    int frames = 0;
    auto take = [&] {
        while (avcodec_receive_frame(c, frame) >= 0) {
            sws = sws_getCachedContext(sws, frame->width, frame->height,
                                       AVPixelFormat(frame->format), frame->width, frame->height,
                                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            rgba.resize(std::size_t(frame->width) * frame->height * 4);
            uint8_t* planes[4] = {rgba.data()};
            int strides[4] = {frame->width * 4};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
            ++frames;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(c, packet);
            take();
        }
        av_packet_unref(packet);
    }
    // Pictures held back for reordering or by decoder threads come out only after this null
    // packet; without it the count could fall short of 120.
    avcodec_send_packet(c, nullptr);
    take();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    avformat_close_input(&fmt);
    return frames;
}

// Opening, codec setup and freeing are timed with each pass, as creating and destroying the player
// is in BM_PlayerDecode.
void BM_BareLibavDecode(benchmark::State& state) {
    std::vector<uint8_t> rgba;
    for (auto _ : state) {
        int frames = BareDecode(g_file, rgba);
        if (frames != FRAMES) state.SkipWithError("not every frame decoded");
        benchmark::DoNotOptimize(rgba.data());
    }
}

// The player shows every frame of the file on a stepped clock; the stepping only waits for the
// worker, which decodes ahead as it would in the game.
void BM_PlayerDecode(benchmark::State& state) {
    engine::Engine eng;
    engine::Scenes::Register("Bench", [] {});
    engine::Scenes::Load("Bench");
    const float dt = 1.0f / FPS;
    for (auto _ : state) {
        auto* o = engine::SceneObject::Create("Movie");
        auto* player = o->AddComponent<engine::VideoPlayer>();
        player->PlayOnStart = false;
        player->SetSource(engine::VideoSource::Url);
        player->SetUrl(g_file);
        player->Play();
        player->WaitUntilPrepared();
        std::int64_t shown = 0;
        while (player->IsPlaying()) {
            player->WaitForFrame(dt);
            eng.Step(dt);
            // Frame() counts from 0, so the last picture, 119, gives 120. A negative value leaves
            // the last count standing.
            if (player->Frame() >= 0) shown = player->Frame() + 1;
        }
        if (shown != FRAMES) state.SkipWithError("not every frame shown");
        engine::DestroyNow(o);
    }
    engine::VideoDecoder::WaitForWorkers(10);
}

// Real time, because decoding happens partly on other threads, whose work the main thread's CPU
// time leaves out.
BENCHMARK(BM_BareLibavDecode)->Repetitions(11)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayerDecode)->Repetitions(11)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    auto folder = std::filesystem::temp_directory_path() /
                  ("vantor-bench-video-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    g_file = (folder / "clip1080.mp4").string();
    if (!MakeClip(g_file)) {
        std::fprintf(stderr, "video: could not make the 1080p clip\n");
        return 1;
    }
    BestOfRepetitions collector(BestOfRepetitions::Clock::Real);
    RunInterleaved(argc, argv, collector);
    // Only now, since every pass of both benchmarks opens the clip again.
    std::filesystem::remove_all(folder);

    // Best times per pass over the file: 500 ms bare and 520 ms for the player would give 500 /
    // 520 = 0.96.
    double bare = collector.Best("BM_BareLibavDecode");
    double ours = collector.Best("BM_PlayerDecode");
    if (!AllRan("video", {bare, ours})) return 1;
    // Frames per second, ours over the bare loop's: the inverse of the times per file.
    PrintFigure("video-decode-ratio", bare / ours, 2, "ratio", ">= 0.9");
    return 0;
}
