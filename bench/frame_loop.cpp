// The frame loop's cost: 10,000 components with an empty OnFrame stepped by the engine, against a
// plain loop of virtual calls over 10,000 objects; and what 10,000 routines asleep on game time
// add to a frame of the same scene.
#include <time.h>

#include <algorithm>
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

std::vector<Idle*> g_idle;

// A scene of COUNT components on COUNT / PER_OBJECT objects, started; when asked, each component
// starts a long sleep in OnStart, as components usually start their routines.
std::unique_ptr<engine::Engine> MakeScene(bool sleepers) {
    g_idle.clear();
    auto eng = std::make_unique<engine::Engine>();
    engine::Scenes::Register("Bench", [sleepers] {
        for (int o = 0; o < COUNT / PER_OBJECT; ++o) {
            auto* obj = engine::SceneObject::Create("Object");
            for (int c = 0; c < PER_OBJECT; ++c) {
                auto* idle = obj->AddComponent<Idle>();
                idle->sleeper = sleepers;
                g_idle.push_back(idle);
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

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What the sleepers add, in percent of a frame: one scene stepped in short turns with and without
// its 10,000 sleeping routines (started and stopped between turns, untimed), so that both sides
// see the same machine; the median over many turns, on this thread's CPU time.
double SleepingOverheadPercent() {
    constexpr int TURNS = 151, STEPS = 20;
    auto eng = MakeScene(false);
    auto steps = [&eng] {
        double t0 = ThreadSeconds();
        for (int i = 0; i < STEPS; ++i) eng->Step(1.0f / 60);
        return ThreadSeconds() - t0;
    };
    std::vector<double> percents;
    for (int turn = 0; turn < TURNS; ++turn) {
        double without = steps();
        for (auto* c : g_idle) c->StartRoutine(SleepLong());
        if (eng->SleepingRoutineCount() < std::size_t(COUNT)) return -1e9;
        double with = steps();
        for (auto* c : g_idle) c->StopAllRoutines();
        // The other order in every other turn, so that warming up favours neither side.
        if (turn % 2) {
            double again = steps();
            without = (without + again) / 2;
        }
        percents.push_back((with - without) / without * 100.0);
    }
    std::sort(percents.begin(), percents.end());
    return percents[percents.size() / 2];
}

BENCHMARK(BM_PlainVirtualLoop)->Repetitions(7);
BENCHMARK(BM_EngineStep)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    auto best = RunAndTakeBest(argc, argv, "frame_loop", BestOfRepetitions::Clock::Cpu,
                               {"BM_PlainVirtualLoop", "BM_EngineStep"});
    if (!best) return 1;
    auto [plain, step] = *best;
    double sleeping = SleepingOverheadPercent();
    if (sleeping < -1e8) {
        std::fprintf(stderr, "frame_loop: routines not asleep\n");
        return 1;
    }
    PrintFigure("frame-loop-ratio", step / plain, 2, "ratio", "<= 1.3");
    PrintFigure("sleeping-routines-overhead", sleeping, 2, "percent", "<= 5");
    return 0;
}
