// The movie decoder over any bytes, as a cut, damaged or hostile file gives it: the first two
// seconds decoded (pictures and sound), frames taken as a player takes them; the file plays,
// ends or fails with a message, never a crash or a hang.
#include <cstdint>
#include <string>

#include "MemoryFile.h"
#include "engine/video/VideoDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::MemoryFile file(data, size);
    if (!file.Ok()) return 0;
    auto decoder = engine::VideoDecoder::Start(file.Path(), /*loop=*/false, /*withSound=*/true);
    engine::VideoDecoder::Frame frame;
    std::string message;
    for (double t = 0; t <= 2.0 && !decoder->Failed(message); t += 0.1) {
        if (!decoder->WaitFor(t, 10.0)) break;
        decoder->SetWanted(t);
        if (decoder->TakeFrameAt(t, frame) &&
            frame.rgba.size() < std::size_t(frame.width) * std::size_t(frame.height) * 4)
            __builtin_trap();
        double length = decoder->PassLength();
        if (length >= 0 && t > length) break;
    }
    decoder->Stop();
    decoder.reset();
    // The worker ends on its own; the next input must not pile up behind it.
    if (!engine::VideoDecoder::WaitForWorkers(10.0)) __builtin_trap();
    return 0;
}
