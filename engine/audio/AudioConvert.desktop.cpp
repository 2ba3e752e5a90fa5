#include "engine/audio/AudioConvert.h"

#include <SDL.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConvertParts.h"

namespace engine {
namespace {
// The resampler's names for the sample formats, in their order.
constexpr AVSampleFormat RESAMPLER_FORMATS[] = {AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_S16,
                                                AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_FLT};
}  // namespace

bool ConvertToMixerFormat(const std::uint8_t* bytes, std::size_t length, std::uint16_t sdlFormat,
                          int channels, int rate, std::vector<float>& out, std::string& error) {
    detail::SampleFormat sampleFormat;
    int sampleBytes = 0;
    if (!detail::AcceptedInput(sdlFormat, channels, rate, sampleFormat, sampleBytes, error))
        return false;
    const AVSampleFormat format = RESAMPLER_FORMATS[int(sampleFormat)];
    out.clear();
    const int frames = int(length / std::size_t(sampleBytes * channels));
    if (frames == 0) return true;
    // Mono is resampled as mono and then put on both sides at full level, as a game expects
    // (the resampler's own upmix would put it 3 dB down).
    const int outChannels = channels == 1 ? 1 : 2;
    AVChannelLayout in{}, outLayout{};
    av_channel_layout_default(&in, channels);
    av_channel_layout_default(&outLayout, outChannels);
    SwrContext* swr = nullptr;
    int rc = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, AudioClip::SampleRate, &in,
                                 format, rate, 0, nullptr);
    if (rc >= 0) rc = swr_init(swr);
    std::size_t done = 0;
    if (rc >= 0) {
        int room = swr_get_out_samples(swr, frames) + 64;
        out.resize(std::size_t(room) * outChannels);
        const uint8_t* inPlanes[1] = {bytes};
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        rc = swr_convert(swr, outPlanes, room, inPlanes, frames);
        if (rc >= 0) {
            done = std::size_t(rc);
            // What the resampler still holds at the end.
            int rest = swr_get_out_samples(swr, 0) + 64;
            out.resize((done + std::size_t(rest)) * outChannels);
            outPlanes[0] = reinterpret_cast<uint8_t*>(out.data() + done * outChannels);
            rc = swr_convert(swr, outPlanes, rest, nullptr, 0);
            if (rc >= 0) done += std::size_t(rc);
        }
    }
    swr_free(&swr);
    if (rc < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, text, sizeof text);
        error = text;
        out.clear();
        return false;
    }
    detail::ToStereo(out, done, outChannels);
    return true;
}

}  // namespace engine
