/*
 * Turns a sound file into a shared clip of interleaved stereo floats. Load reads the first four
 * bytes to choose between the Vorbis and the WAV decoder; each decodes the whole file into memory
 * and passes the result through the conversion to the mixer's format. FromSamples then builds the
 * clip that is handed out as const. Errors travel up as text, and Load puts the file's path in
 * front.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/audio/AudioConvert.h"

namespace engine {
namespace {

std::string VorbisMessage(int code) {
    switch (code) {
        case OV_EREAD:
            return "read error";
        case OV_ENOTVORBIS:
            return "not Vorbis data";
        case OV_EVERSION:
            return "Vorbis version mismatch";
        case OV_EBADHEADER:
            return "invalid Vorbis header";
        case OV_EFAULT:
            return "internal decoder error";
        case OV_HOLE:
            return "interruption in the data";
        case OV_EBADLINK:
            return "invalid stream section";
        default:
            return "error " + std::to_string(code);
    }
}

bool DecodeVorbis(const std::filesystem::path& file, std::vector<float>& out, std::string& error) {
    // ov_clear also closes the file, so every exit after a successful open has to pass through it.
    // A failed open leaves nothing to clear.
    OggVorbis_File vf;
    int rc = ov_fopen(file.string().c_str(), &vf);
    if (rc != 0) {
        error = VorbisMessage(rc);
        return false;
    }
    vorbis_info* info = ov_info(&vf, -1);
    const int channels = info ? info->channels : 0;
    const int rate = info ? int(info->rate) : 0;
    std::vector<float> decoded;
    int section = 0;
    while (true) {
        float** pcm = nullptr;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0) {
            // A hole is a gap in the data that the decoder can step over, so decoding goes on;
            // other negative codes end the load and drop what was decoded so far.
            if (n == OV_HOLE) continue;
            error = VorbisMessage(int(n));
            ov_clear(&vf);
            return false;
        }
        // Vorbis hands out planar channels; the mixer wants interleaved ones.
        std::size_t base = decoded.size();
        decoded.resize(base + std::size_t(n) * channels);
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) decoded[base + i * channels + c] = pcm[c][i];
    }
    ov_clear(&vf);
    // The division turns a count of floats into frames: 9600 floats in 2 channels are 4800 frames.
    // With 0 channels the max avoids dividing by zero, and the conversion then refuses the channel
    // count.
    return ToMixerFormat(decoded.data(), decoded.size() / std::max(channels, 1), channels, rate,
                         out, error);
}

bool DecodeWav(const std::filesystem::path& file, std::vector<float>& out, std::string& error) {
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &buffer, &length)) {
        error = SDL_GetError();
        return false;
    }
    bool ok =
        ConvertToMixerFormat(buffer, length, spec.format, spec.channels, spec.freq, out, error);
    SDL_FreeWAV(buffer);
    return ok;
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::Load(const std::filesystem::path& file,
                                                 std::string* error) {
    std::string message;
    // Zeroed first, so a file shorter than four bytes matches neither tag and ends in the
    // "neither" message.
    char magic[4] = {};
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            if (error) *error = file.string() + ": cannot open the file";
            return nullptr;
        }
        in.read(magic, 4);
    }
    std::vector<float> samples;
    bool ok = false;
    if (std::memcmp(magic, "OggS", 4) == 0)
        ok = DecodeVorbis(file, samples, message);
    else if (std::memcmp(magic, "RIFF", 4) == 0)
        ok = DecodeWav(file, samples, message);
    else
        message = "neither Ogg Vorbis nor WAV";
    if (!ok) {
        if (error) *error = file.string() + ": " + message;
        return nullptr;
    }
    return FromSamples(file.stem().string(), std::move(samples));
}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name,
                                                        std::vector<float> interleaved) {
    auto clip = std::make_shared<AudioClip>();
    clip->_name = std::move(name);
    // A lone last float has no partner for the right side. Five floats become four, which is two
    // frames.
    if (interleaved.size() % Channels) interleaved.pop_back();
    clip->_samples = std::move(interleaved);
    return clip;
}

}  // namespace engine
