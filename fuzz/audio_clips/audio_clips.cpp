// The sound clip loader (Ogg Vorbis and WAV, told apart by content) over any bytes, as a cut,
// damaged or hostile file gives it: a clip, or none with a message; never a crash, a hang or an
// allocation the file's size does not account for.
#include <cstdint>
#include <string>

#include "MemoryFile.h"
#include "engine/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::MemoryFile file(data, size);
    if (!file.Ok()) return 0;
    std::string error;
    auto clip = engine::AudioClip::Load(file.Path(), &error);
    if (!clip && error.empty()) __builtin_trap();
    if (clip && clip->Frames() * engine::AudioClip::Channels > 0 && !clip->Samples())
        __builtin_trap();
    return 0;
}
