// The local player store: saving a new space object into a folder of 100 and of 10,000 (a save
// adds its id at the index's end, so its cost must not grow with the index), the syncs a save
// asks for, 10,000 saves one after another, and loading objects back.
#include <chrono>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "Harness.h"
#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/json/JsonSettings.h"
#include "engine/store/DataFolders.h"
#include "engine/store/SafeFiles.h"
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
    ->Arg(10000)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_LoadObjects)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 new objects saved one after another into an empty folder: seconds, and syncs a save.
std::pair<double, double> TenThousandSaves() {
    constexpr int SAVES = 10000;
    Folder folder(0);
    std::vector<SpaceObject> objects;
    for (int i = 0; i < SAVES; ++i) objects.push_back(NewObject(i));
    auto syncs = engine::files::SyncsDone();
    auto t0 = std::chrono::steady_clock::now();
    for (auto& o : objects) Vantor::LocalPlayController::AddSaveLocal(o);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double perSave = double(engine::files::SyncsDone() - syncs) / SAVES;
    if (IOController::LoadSpaceObjectsLocal().size() != std::size_t(SAVES)) return {-1, -1};
    return {s, perSave};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_support;
    engine::Log::SetConsole(false);
    BestOfRepetitions collector(BestOfRepetitions::Clock::Real);
    RunInterleaved(argc, argv, collector);

    double at100 = collector.Best("BM_SaveNewObject/100");  // microseconds
    double at10k = collector.Best("BM_SaveNewObject/10000");
    double load = collector.Best("BM_LoadObjects");  // milliseconds per load
    if (!AllRan("store", {at100, at10k, load})) return 1;
    auto [tenThousand, syncs] = TenThousandSaves();
    if (tenThousand < 0) {
        std::fprintf(stderr, "store: saved objects missing after 10,000 saves\n");
        return 1;
    }
    PrintFigure("store-save-us-at-100", at100, 1, "us", "<= 5000");
    PrintFigure("store-save-us-at-10000", at10k, 1, "us", "<= 5000");
    PrintFigure("store-save-growth", at10k / at100, 2, "ratio", "<= 1.2");
    PrintFigure("store-syncs-per-save", syncs, 2, "syncs", "<= 2");
    PrintFigure("store-10k-saves-s", tenThousand, 2, "s", "none");
    PrintFigure("store-load-objects-per-s", LOAD_COUNT / (load / 1000.0), 0, "objects/s",
                ">= 20000");
    return 0;
}
