// The local player store: saving space objects one after another (each new one rewrites the
// index, so a save costs more as the index grows) and loading them back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/store/DataFolders.h"
#include "storage/IOController.h"
#include "storage/LocalPlayController.h"
#include "webservice/models/Json.h"

namespace {

constexpr int LOAD_COUNT = 1000;

SpaceObject NewObject(int i) {
    SpaceObject o;
    try {
        o = SpaceObject(i % 2 ? Enumerations::SpaceObjectType::Falcon9
                              : Enumerations::SpaceObjectType::Astronaut);
    } catch (const std::exception&) {
        // Without the templates a hand-made object of about the same size serves.
        o.Name = "Falcon9";
        o.ObjectId = engine::Guid::NewGuid().ToString();
        o.Coordinates = {28.5f, -80.65f, 1.0f};
        o.CenterOfGravity = "Earth";
        o.Logo = "Logos/SpaceX";
    }
    return o;
}

// A player folder in a temporary data folder holding `count` saved objects, written directly
// (without the syncs of a real save) so that setting up is quick.
class Folder {
public:
    explicit Folder(int count) {
        engine::DataFolders::SetOverride(_temp.Path());
        Webservice::Models::InstallDefaultJsonSettings();
        IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("Bench");
        IOController::SetPlayerPasswordLocal("pw");
        std::string index;
        for (int i = 0; i < count; ++i) {
            SpaceObject o = NewObject(i);
            std::ofstream(IOController::_Path + o.ObjectId, std::ios::binary)
                << storage::EncodeLengthPrefixed(ToJson(o));
            index += o.ObjectId + ";";
        }
        std::ofstream(IOController::_Path + "SpaceObjects.dat", std::ios::binary) << index << "\n";
    }
    ~Folder() {
        IOController::PlayerModel.reset();
        IOController::_Path.clear();
        engine::DataFolders::SetOverride(std::nullopt);
    }

private:
    testing_support::TempDir _temp;
};

// One save of a new object into a folder that holds state.range(0) - 1 objects; the object is
// removed again untimed, so every save sees the same index size.
void BM_SaveNewObject(benchmark::State& state) {
    Folder folder(int(state.range(0)) - 1);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SpaceObject o = NewObject(i++);
        state.ResumeTiming();
        Vantor::LocalPlayController::AddSaveLocal(o);
        state.PauseTiming();
        Vantor::LocalPlayController::RemoveLocal(o.ObjectId);
        state.ResumeTiming();
    }
}

void BM_LoadObjects(benchmark::State& state) {
    Folder folder(LOAD_COUNT);
    for (auto _ : state) {
        auto list = IOController::LoadSpaceObjectsLocal();
        if (list.size() != std::size_t(LOAD_COUNT)) state.SkipWithError("objects missing");
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * LOAD_COUNT);
}

BENCHMARK(BM_SaveNewObject)
    ->Arg(100)
    ->Arg(1000)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_LoadObjects)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps every repetition's real time per iteration, by benchmark and argument.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.run_name.function_name + "/" + r.run_name.args].push_back(
                    r.GetAdjustedRealTime());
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
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    double at100 = collector.Best("BM_SaveNewObject/100");  // microseconds
    double at1000 = collector.Best("BM_SaveNewObject/1000");
    double load = collector.Best("BM_LoadObjects/");  // milliseconds per load
    if (at100 <= 0 || at1000 <= 0 || load <= 0) {
        std::fprintf(stderr, "store: a benchmark did not run\n");
        return 1;
    }
    std::printf("store-save-us-at-100: %.1f us (target <= 5000)\n", at100);
    std::printf("store-save-us-at-1000: %.1f us (target <= 5000)\n", at1000);
    std::printf("store-save-growth: %.2f ratio (target <= 2)\n", at1000 / at100);
    std::printf("store-load-objects-per-s: %.0f objects/s (target >= 20000)\n",
                LOAD_COUNT / (load / 1000.0));
    return 0;
}
