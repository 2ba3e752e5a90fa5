// The frame loop's cost: 10,000 components with an empty OnFrame stepped by the engine, against a
// plain loop of virtual calls over 10,000 objects; and what 10,000 routines asleep on game time
// add to a frame of the same scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Core.h"

namespace {

constexpr int COUNT = 10000;
constexpr int PER_OBJECT = 100;

// The baseline: objects with one virtual hook, held in a vector.
struct Ticker {
    virtual ~Ticker() = default;
    virtual void Tick();
};
struct EmptyTicker : Ticker {
    void Tick() override;
};
// Out of line and reached through an opaque pointer, so the calls stay real indirect calls.
__attribute__((noipa)) void Ticker::Tick() {}
__attribute__((noipa)) void EmptyTicker::Tick() {}

engine::Routine SleepLong() {
    co_await engine::Seconds(1e9);
}

struct Idle : engine::Component {
    bool sleeper = false;
    void OnStart() override {
        if (sleeper) StartRoutine(SleepLong());
    }
    void OnFrame() override {}
};

// A scene of COUNT components on COUNT / PER_OBJECT objects, started; when asked, each component
// starts a long sleep in OnStart, as components usually start their routines.
std::unique_ptr<engine::Engine> MakeScene(bool sleepers) {
    auto eng = std::make_unique<engine::Engine>();
    engine::Scenes::Register("Bench", [sleepers] {
        for (int o = 0; o < COUNT / PER_OBJECT; ++o) {
            auto* obj = engine::SceneObject::Create("Object");
            for (int c = 0; c < PER_OBJECT; ++c) {
                obj->AddComponent<Idle>()->sleeper = sleepers;
            }
        }
    });
    engine::Scenes::Load("Bench");
    eng->Step(1.0f / 60);  // OnStart for all
    return eng;
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Ticker>> objects;
    objects.reserve(COUNT);
    for (int i = 0; i < COUNT; ++i) objects.push_back(std::make_unique<EmptyTicker>());
    for (auto _ : state) {
        for (auto& o : objects) {
            Ticker* t = o.get();
            benchmark::DoNotOptimize(t);
            t->Tick();
        }
        benchmark::ClobberMemory();
    }
}

void BM_EngineStep(benchmark::State& state) {
    auto eng = MakeScene(false);
    if (eng->FrameComponentCount() != COUNT) state.SkipWithError("components not scheduled");
    for (auto _ : state) eng->Step(1.0f / 60);
}

void BM_EngineStepWithSleepers(benchmark::State& state) {
    auto eng = MakeScene(true);
    if (eng->SleepingRoutineCount() != COUNT) state.SkipWithError("routines not asleep");
    for (auto _ : state) eng->Step(1.0f / 60);
}

BENCHMARK(BM_PlainVirtualLoop)->Repetitions(7);
BENCHMARK(BM_EngineStep)->Repetitions(7);
BENCHMARK(BM_EngineStepWithSleepers)->Repetitions(7);

// Keeps every repetition's time per iteration, by benchmark.
class Collector : public benchmark::ConsoleReporter {
public:
    // No colours: the figures below must start their lines.
    Collector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns(runs);
    }
    // The fastest repetition: other work on the machine only ever adds time.
    double Best(const std::string& name) const {
        auto it = times.find(name);
        if (it == times.end() || it->second.empty()) return 0;
        return *std::min_element(it->second.begin(), it->second.end());
    }
    std::map<std::string, std::vector<double>> times;
};

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsole(false);
    // Repetitions of the three cases take turns, so a change of load on the machine hits all alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    double plain = collector.Best("BM_PlainVirtualLoop");
    double step = collector.Best("BM_EngineStep");
    double sleeping = collector.Best("BM_EngineStepWithSleepers");
    if (plain <= 0 || step <= 0 || sleeping <= 0) {
        std::fprintf(stderr, "frame_loop: a benchmark did not run\n");
        return 1;
    }
    std::printf("frame-loop-ratio: %.2f ratio (target <= 2)\n", step / plain);
    std::printf("sleeping-routines-overhead: %.2f percent (target <= 5)\n",
                (sleeping - step) / step * 100.0);
    return 0;
}
