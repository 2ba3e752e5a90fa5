// Frame capture: our capture path (read-back of the camera's pixels and encoding, as the
// screenshot component does it) against libspng's and libjpeg-turbo's own encode of the same
// 1920 x 1080 frame, already in memory.
#include <spng.h>
#include <turbojpeg.h>

#include <cstdlib>

#include "BenchSupport.h"
#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Sprite.h"
#include "media/ScreenshotProcessor.h"

namespace {

// Holds the one picture that the four benchmarks share. The load callback captures `this` and
// fills `shots`, so the object must stay where it was built. Members are destroyed in reverse
// order, which ends the renderer before the engine it was attached to.
struct Scene {
    std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(1920, 1080);
    ScreenshotProcessor* shots = nullptr;
    engine::Image frame;

    Scene() {
        engine::Scenes::Register("Capture", [this] {
            auto* cam = engine::SceneObject::Create("Main Camera");
            cam->AddComponent<engine::Camera>()->Background = {0.05f, 0.1f, 0.2f, 1};
            shots = cam->AddComponent<ScreenshotProcessor>();
            // Gradients, edges and text, like a menu over a scene.
            for (int i = 0; i < 40; ++i) {
                // The remainders wrap the positions: sprite 39 would start at x 1209 and y 663,
                // and lands at 9 and 13 instead.
                auto* s = engine::SceneObject::Create("S")->AddComponent<engine::Sprite>(
                    engine::Rect{float(i * 31 % 1200), float(i * 17 % 650), 160, 90});
                // The channels repeat after 5, 7 and 3 sprites, so a colour would recur only after
                // 105 and all forty differ. Alpha 0.7 makes overlapping sprites blend.
                s->SetColor({float(i % 5) / 5, float(i % 7) / 7, float(i % 3) / 3, 0.7f});
            }
            for (int i = 0; i < 20; ++i)
                engine::SceneObject::Create("L")->AddComponent<engine::Label>(
                    engine::Rect{40, float(i * 34), 1200, 34},
                    "Captured frame text line " + std::to_string(i));
        });
        engine::Scenes::Load("Capture");
        renderer->AttachTo(*eng);
        eng->Step(1.0f / 60);
        // Read once here, so the library benchmarks pay for encoding alone, while CaptureAndEncode
        // is timed whole.
        frame = renderer->ReadFrame();
    }
};

// Built on the first call. The benchmarks call this before their timed loops, which keeps the
// set-up out of the figures.
Scene& TheScene() {
    static Scene s;
    return s;
}

// Our capture of the scene, as the screenshot component makes it in `type`.
void OurCapture(benchmark::State& state, ScreenshotProcessor::ImageType type) {
    auto& s = TheScene();
    // Set on every run because the PNG and JPEG benchmarks share this one component.
    s.shots->ScreenshotImageType = type;
    for (auto _ : state) {
        // A new vector each time charges our side for its output memory, as the library loops are
        // charged for theirs.
        std::vector<std::uint8_t> bytes;
        s.shots->CaptureAndEncode(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_OurPngCapture(benchmark::State& state) {
    OurCapture(state, ScreenshotProcessor::ImageType::PNG);
}

void BM_LibspngEncode(benchmark::State& state) {
    auto& s = TheScene();
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
        spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
        spng_ihdr ihdr{};
        ihdr.width = 1920;
        ihdr.height = 1080;
        ihdr.bit_depth = 8;
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        spng_set_ihdr(ctx, &ihdr);
        // SPNG_FMT_PNG takes the pixels in the header's own format, 8-bit RGB, so the length has
        // to be 1920 * 1080 * 3 = 6,220,800 bytes.
        spng_encode_image(ctx, s.frame.pixels.data(), s.frame.pixels.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE);
        std::size_t len = 0;
        int err = 0;
        void* buf = spng_get_png_buffer(ctx, &len, &err);
        benchmark::DoNotOptimize(buf);
        // Fetching the buffer passed its ownership to the caller; freeing the context does not
        // release it.
        std::free(buf);
        spng_ctx_free(ctx);
    }
}

void BM_OurJpegCapture(benchmark::State& state) {
    OurCapture(state, ScreenshotProcessor::ImageType::JPG);
}

void BM_TurbojpegEncode(benchmark::State& state) {
    auto& s = TheScene();
    tjhandle tj = tjInitCompress();
    for (auto _ : state) {
        // A null pointer makes TurboJPEG allocate the output itself, hence tjFree in each
        // iteration; only the compressor handle is reused.
        unsigned char* buf = nullptr;
        unsigned long len = 0;
        tjCompress2(tj, s.frame.pixels.data(), 1920, 1920 * 3, 1080, TJPF_RGB, &buf, &len,
                    TJSAMP_420, 75, 0);
        benchmark::DoNotOptimize(buf);
        tjFree(buf);
    }
    tjDestroy(tj);
}

BENCHMARK(BM_OurPngCapture)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibspngEncode)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurJpegCapture)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurbojpegEncode)->Repetitions(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    auto best = RunAndTakeBest(
        argc, argv, "capture", BestOfRepetitions::Clock::Cpu,
        {"BM_OurPngCapture", "BM_LibspngEncode", "BM_OurJpegCapture", "BM_TurbojpegEncode"});
    if (!best) return 1;
    // The order follows the list of names above; changing one without the other would swap the
    // figures.
    auto [ourPng, png, ourJpeg, jpeg] = *best;
    // Ratios of speed: the library's time over ours.
    PrintFigure("capture-png-ratio", png / ourPng, 2, "ratio", ">= 0.95");
    // With 9.5 ms for the library and 10 ms for ours the ratio is 0.95, just on target.
    PrintFigure("capture-jpeg-ratio", jpeg / ourJpeg, 2, "ratio", ">= 0.95");
    return 0;
}
