/*
 * Turns a sound file into a clip the mixer can play without further decoding. Load reads the first
 * four bytes to pick the Vorbis or the WAV decoder; the decoder fills one vector with stereo at
 * the mixer's rate by way of the shared converter, and FromSamples wraps that vector in a clip.
 * Failures travel back as text, and Load puts the file's path in front. The calls share no state.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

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

// Reads the whole stream into one interleaved vector, then converts it in one go. A failed
// ov_fopen leaves nothing to release, but once it has succeeded each way out needs ov_clear.
bool DecodeVorbis(const std::filesystem::path& file, std::vector<float>& out, std::string& error) {
    OggVorbis_File vf;
    int rc = ov_fopen(file.string().c_str(), &vf);
    if (rc != 0) {
        error = VorbisMessage(rc);
        return false;
    }
    vorbis_info* info = ov_info(&vf, -1);
    // Missing info gives 0 channels, which the converter refuses because its range starts at 1.
    const int channels = info ? info->channels : 0;
    const int rate = info ? int(info->rate) : 0;
    std::vector<float> decoded;
    int section = 0;
    while (true) {
        float** pcm = nullptr;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0) {
            // A hole is a gap the decoder can get past, so the sound after it is still read; other
            // negative codes end the load.
            if (n == OV_HOLE) continue;
            error = VorbisMessage(int(n));
            ov_clear(&vf);
            return false;
        }
        // Vorbis hands out planar channels; the mixer wants interleaved ones.
        std::size_t base = decoded.size();
        // With stereo and base 8192, frame 3 of the right channel lands at 8192 + 3 * 2 + 1 =
        // 8199.
        decoded.resize(base + std::size_t(n) * channels);
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) decoded[base + i * channels + c] = pcm[c][i];
    }
    ov_clear(&vf);
    // The max only keeps the division from dividing by zero; the converter still sees the real
    // channel count.
    return ToMixerFormat(decoded.data(), decoded.size() / std::max(channels, 1), channels, rate,
                         out, error);
}

// A chunk that says it runs past the end of the file is cut to what the file holds: the
// decoder would otherwise allocate what the header claims (gigabytes for a damaged file of a
// few hundred bytes) before finding the file short. What is there plays, as for a cut file.
void CutChunksToTheFile(std::string& bytes) {
    std::size_t at = 12;  // after "RIFF", its size and "WAVE"
    while (at + 8 <= bytes.size()) {
        auto* field = reinterpret_cast<unsigned char*>(&bytes[at + 4]);
        // Built byte by byte, lowest first, so the host's byte order does not matter.
        std::uint32_t length = std::uint32_t(field[0]) | std::uint32_t(field[1]) << 8 |
                               std::uint32_t(field[2]) << 16 | std::uint32_t(field[3]) << 24;
        std::size_t left = bytes.size() - (at + 8);
        // In a 100-byte file, a chunk at 36 that claims 1000 bytes has 100 - 44 = 56 left, so 56
        // is written into its header. It then reaches the end of the file, and no chunk can follow
        // it.
        if (length > left) {
            for (int i = 0; i < 4; ++i) field[i] = static_cast<unsigned char>(left >> (8 * i));
            return;
        }
        // A chunk of 5 bytes at 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        at += 8 + length + (length & 1);  // chunks are padded to an even length
    }
}

bool DecodeWav(const std::filesystem::path& file, std::vector<float>& out, std::string& error) {
    std::error_code ec;
    // The limit of 1 GiB also keeps the size within the int that SDL_RWFromConstMem takes. If the
    // size cannot be read, the check is skipped and the read below decides.
    if (auto size = std::filesystem::file_size(file, ec); !ec && size > (1u << 30)) {
        error = "too large for a sound clip (" + std::to_string(size) + " bytes)";
        return false;
    }
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            error = "read error";
            return false;
        }
    }
    // Must come before SDL reads the header, since it edits these same bytes in place.
    CutChunksToTheFile(bytes);
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close the memory reader whether or not loading works.
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1, &spec, &buffer,
                        &length)) {
        error = SDL_GetError();
        return false;
    }
    bool ok =
        ConvertToMixerFormat(buffer, length, spec.format, spec.channels, spec.freq, out, error);
    // Freed after the conversion has read it, on success and failure alike.
    SDL_FreeWAV(buffer);
    return ok;
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::Load(const std::filesystem::path& file,
                                                 std::string* error) {
    std::string message;
    // Zeroed, so a file shorter than four bytes matches neither signature.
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
    // Frames() counts pairs, so an odd last sample is dropped: 5 samples become 2 frames.
    if (interleaved.size() % Channels) interleaved.pop_back();
    clip->_samples = std::move(interleaved);
    return clip;
}

}  // namespace engine
