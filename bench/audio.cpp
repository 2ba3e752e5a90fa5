// Mixing load: the time to mix 32 playing sources for one second of 48 kHz stereo, as a share of
// that second, in the device's own buffer size.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchSupport.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/core/Random.h"

namespace {

constexpr int SOURCES = 32;
constexpr std::size_t BUFFER = 1024;  // frames per device callback
constexpr std::size_t SECOND = engine::AudioMixer::SampleRate;

void BM_MixOneSecond(benchmark::State& state) {
    engine::Engine eng;
    engine::Scenes::Register("Bench", [] {});
    engine::Scenes::Load("Bench");
    engine::AudioMixer::Reset();
    engine::AudioMixer::SetDrivenByHand(true);
    engine::AudioMixer::SetFloat("MusicVol", -15.0f);
    engine::AudioMixer::SetFloat("SoundEffectsVol", -3.0f);
    for (int i = 0; i < SOURCES; ++i) {
        // Clips of different lengths, so the loops wrap at different moments.
        std::vector<float> noise((SECOND / 2 + std::size_t(i) * 997) * 2);
        for (auto& s : noise) s = engine::Random::Range(-0.05f, 0.05f);
        auto* source = engine::SceneObject::Create("Sound")->AddComponent<engine::AudioSource>();
        source->Clip = engine::AudioClip::FromSamples("noise", std::move(noise));
        source->Loop = true;
        source->Volume = 0.8f;
        source->Output = i % 2 ? engine::AudioGroup::Music : engine::AudioGroup::Effects;
        source->Play();
    }
    std::vector<float> out(BUFFER * 2);
    engine::AudioMixer::Pull(out.data(), BUFFER);
    if (engine::AudioMixer::VoiceCount() != SOURCES) state.SkipWithError("sources not playing");
    for (auto _ : state) {
        for (std::size_t done = 0; done < SECOND; done += BUFFER) {
            engine::AudioMixer::Pull(out.data(), BUFFER);
            benchmark::DoNotOptimize(out.data());
        }
    }
    engine::AudioMixer::Reset();
}

BENCHMARK(BM_MixOneSecond)->Repetitions(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    auto best =
        RunAndTakeBest(argc, argv, "audio", BestOfRepetitions::Clock::Cpu, {"BM_MixOneSecond"});
    if (!best) return 1;
    double ms = (*best)[0];
    // 47 buffers of 1024 frames: a little over the second itself, which only rounds up.
    PrintFigure("audio-mix-load", ms / 1000.0, 4, "ratio", "<= 0.01");
    return 0;
}
