// The local player store: saving space objects one after another (each new one rewrites the
// index, so a save costs more as the index grows) and loading them back.
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "Harness.h"
#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/json/JsonSettings.h"
#include "engine/store/DataFolders.h"
#include "storage/IOController.h"
#include "storage/LocalPlayController.h"
#include "webservice/models/PlayerModel.h"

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
        engine::InstallDefaultJsonSettings();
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

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    BestOfRepetitions collector(BestOfRepetitions::Clock::Real);
    RunInterleaved(argc, argv, collector);

    double at100 = collector.Best("BM_SaveNewObject/100");  // microseconds
    double at1000 = collector.Best("BM_SaveNewObject/1000");
    double load = collector.Best("BM_LoadObjects");  // milliseconds per load
    if (!AllRan("store", {at100, at1000, load})) return 1;
    PrintFigure("store-save-us-at-100", at100, 1, "us", "<= 5000");
    PrintFigure("store-save-us-at-1000", at1000, 1, "us", "<= 5000");
    PrintFigure("store-save-growth", at1000 / at100, 2, "ratio", "<= 2");
    PrintFigure("store-load-objects-per-s", LOAD_COUNT / (load / 1000.0), 0, "objects/s",
                ">= 20000");
    return 0;
}
