// The frame loop's cost: 10,000 components with an empty OnFrame stepped by the engine, against a
// plain loop of virtual calls over 10,000 objects; and what 10,000 routines asleep on game time
// add to a frame of the same scene.
#include <memory>
#include <vector>

#include "BenchSupport.h"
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

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    BestOfRepetitions collector(BestOfRepetitions::Clock::Cpu);
    RunInterleaved(argc, argv, collector);

    double plain = collector.Best("BM_PlainVirtualLoop");
    double step = collector.Best("BM_EngineStep");
    double sleeping = collector.Best("BM_EngineStepWithSleepers");
    if (!AllRan("frame_loop", {plain, step, sleeping})) return 1;
    PrintFigure("frame-loop-ratio", step / plain, 2, "ratio", "<= 2");
    PrintFigure("sleeping-routines-overhead", (sleeping - step) / step * 100.0, 2, "percent",
                "<= 5");
    return 0;
}
