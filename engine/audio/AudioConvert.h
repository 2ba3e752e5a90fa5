#pragma once
// Conversion of decoded sound to the mixer's format (float stereo at 48 kHz), for the decoders.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Interleaved float samples of any channel count and rate; mono is spread to both sides.
bool ToMixerFormat(const float* samples, std::size_t frames, int channels, int rate,
                   std::vector<float>& out, std::string& error);
// Raw bytes in an SDL audio format (`sdlFormat` is an SDL_AudioFormat value).
bool ConvertToMixerFormat(const std::uint8_t* bytes, std::size_t length, std::uint16_t sdlFormat,
                          int channels, int rate, std::vector<float>& out, std::string& error);

}  // namespace engine
