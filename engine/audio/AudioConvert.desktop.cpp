// The desktop resamples with FFmpeg's resampler.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConvertParts.h"

namespace engine::detail {
namespace {
// The resampler's names for the sample formats, in their order.
constexpr AVSampleFormat RESAMPLER_FORMATS[] = {AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_S16,
                                                AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_FLT};
}  // namespace

// Resamples in two calls: the first feeds the whole sound in, the second drains what the filter
// holds back. `rc` carries the first failure past the remaining steps, so the context is freed in
// one place.
bool Resample(const SoundIn& sound, int outChannels, std::vector<float>& out, std::size_t& done,
              std::string& error) {
    const int frames = int(sound.frames);
    AVChannelLayout in{}, outLayout{};
    av_channel_layout_default(&in, sound.channels);
    av_channel_layout_default(&outLayout, outChannels);
    SwrContext* swr = nullptr;
    int rc = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, AudioClip::SampleRate, &in,
                                 RESAMPLER_FORMATS[int(sound.format)], sound.rate, 0, nullptr);
    if (rc >= 0) rc = swr_init(swr);
    done = 0;
    if (rc >= 0) {
        // swr_get_out_samples gives an upper bound, so the real count comes from swr_convert.
        int room = swr_get_out_samples(swr, frames) + 64;
        out.resize(std::size_t(room) * outChannels);
        // Interleaved samples use a single plane, whatever the channel count.
        const uint8_t* inPlanes[1] = {sound.bytes};
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        rc = swr_convert(swr, outPlanes, room, inPlanes, frames);
        if (rc >= 0) {
            done = std::size_t(rc);
            // What the resampler still holds at the end.
            int rest = swr_get_out_samples(swr, 0) + 64;
            // Growing the vector may move it, so the output pointer is taken again, just past the
            // `done` frames already written.
            out.resize((done + std::size_t(rest)) * outChannels);
            outPlanes[0] = reinterpret_cast<uint8_t*>(out.data() + done * outChannels);
            // Null input tells the resampler to flush.
            rc = swr_convert(swr, outPlanes, rest, nullptr, 0);
            if (rc >= 0) done += std::size_t(rc);
        }
    }
    // Also fine when allocation failed and `swr` is null.
    swr_free(&swr);
    if (rc < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, text, sizeof text);
        error = text;
        return false;
    }
    return true;
}

}  // namespace engine::detail
