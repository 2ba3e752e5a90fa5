// The local player store: saving a new space object into a folder of 100 and of 10,000 (a save
// adds its id at the index's end, so its cost must not grow with the index), saving a saved one
// again at both sizes, the syncs a save asks for, 10,000 saves one after another, and loading
// objects back.
//
// Every folder is made once, before anything is timed, and synced, so no write-back of setting
// up lands in a timed sync. What a timed save added is taken back untimed without deleting a
// file or rewriting the index (a deleted inode makes the file system's next creations search
// past it for a while, and a rewritten index leaves write-back behind): the new object's file is
// moved to a folder aside, the index cut back to its length, and all three synced.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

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

constexpr int SMALL = 100;
constexpr int LARGE = 10000;
constexpr int LOAD_COUNT = 1000;
constexpr int SAVES_A_REPETITION = 200;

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

void SyncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("can't sync " + path);
    ::close(fd);
}

// A player folder holding `count` saved objects, written directly (without the syncs of a real
// save) so that setting up is quick, then synced whole.
struct PlayerFolder {
    std::string path;
    std::string firstId;
    long long indexSize = 0;

    PlayerFolder(const std::string& player, int count) {
        IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>(player);
        IOController::SetPlayerPasswordLocal("pw");
        path = IOController::_Path;
        std::string index;
        for (int i = 0; i < count; ++i) {
            SpaceObject o = NewObject(i);
            std::ofstream(path + o.ObjectId, std::ios::binary)
                << storage::EncodeLengthPrefixed(ToJson(o));
            index += o.ObjectId + ";";
            if (i == 0) firstId = o.ObjectId;
        }
        index += "\n";
        std::ofstream(path + "SpaceObjects.dat", std::ios::binary) << index;
        indexSize = (long long)index.size();
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0) throw std::runtime_error("can't sync " + path);
        ::close(fd);
    }

    // Back to the folder as it was made, after a save of the new object `id`: its file moved to
    // `aside`, the index cut to its length and its closing line break written again.
    void TakeBack(const std::string& id, const std::string& aside) const {
        if (::rename((path + id).c_str(), (aside + id).c_str()) != 0)
            throw std::runtime_error("can't move " + id + " aside");
        std::string index = path + "SpaceObjects.dat";
        int fd = ::open(index.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::pwrite(fd, "\n", 1, indexSize - 1) != 1 ||
            ::ftruncate(fd, indexSize) != 0 || ::fsync(fd) != 0)
            throw std::runtime_error("can't restore " + index);
        ::close(fd);
        SyncPath(path, O_RDONLY | O_DIRECTORY);
        SyncPath(aside, O_RDONLY | O_DIRECTORY);
    }
};

// Everything the benchmarks save into, made before the first is timed and kept to the end (a
// folder removed between them would leave thousands of deleted inodes behind).
struct Prepared {
    testing_support::TempDir temp;
    std::string aside;
    std::unique_ptr<PlayerFolder> small, large, load;

    Prepared() {
        engine::DataFolders::SetOverride(temp.Path());
        engine::InstallDefaultJsonSettings();
        aside = (temp.Path() / "aside").string() + "/";
        std::filesystem::create_directory(aside);
        // One less than the size: the timed save is the folder's 100th or 10,000th object.
        small = std::make_unique<PlayerFolder>("Bench100", SMALL - 1);
        large = std::make_unique<PlayerFolder>("Bench10000", LARGE - 1);
        load = std::make_unique<PlayerFolder>("BenchLoad", LOAD_COUNT);
    }
    ~Prepared() {
        IOController::PlayerModel.reset();
        IOController::_Path.clear();
        engine::DataFolders::SetOverride(std::nullopt);
    }
    const PlayerFolder& BySize(std::int64_t size) const { return size == SMALL ? *small : *large; }
};

Prepared* g_prepared = nullptr;

// One save of a new object into the folder of state.range(0) - 1 objects.
void BM_SaveNewObject(benchmark::State& state) {
    const PlayerFolder& folder = g_prepared->BySize(state.range(0));
    IOController::_Path = folder.path;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SpaceObject o = NewObject(i++);
        state.ResumeTiming();
        Vantor::LocalPlayController::AddSaveLocal(o);
        state.PauseTiming();
        folder.TakeBack(o.ObjectId, g_prepared->aside);
        state.ResumeTiming();
    }
}

// One save of an object already in the folder of state.range(0) - 1 objects: its file replaced,
// the index unchanged.
void BM_SaveAgain(benchmark::State& state) {
    const PlayerFolder& folder = g_prepared->BySize(state.range(0));
    IOController::_Path = folder.path;
    SpaceObject o = UtilityMethods::ReadFromJSON<SpaceObject>(
        storage::ReadStringFile(folder.path + folder.firstId));
    for (auto _ : state) {
        o.Name = o.Name == "A" ? "B" : "A";
        Vantor::LocalPlayController::AddSaveLocal(o);
    }
}

void BM_LoadObjects(benchmark::State& state) {
    IOController::_Path = g_prepared->load->path;
    for (auto _ : state) {
        auto list = IOController::LoadSpaceObjectsLocal();
        if (list.size() != std::size_t(LOAD_COUNT)) state.SkipWithError("objects missing");
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * LOAD_COUNT);
}

BENCHMARK(BM_SaveNewObject)
    ->Arg(SMALL)
    ->Arg(LARGE)
    ->Iterations(SAVES_A_REPETITION)
    ->Repetitions(8)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_SaveAgain)
    ->Arg(SMALL)
    ->Arg(LARGE)
    ->Iterations(SAVES_A_REPETITION)
    ->Repetitions(8)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_LoadObjects)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 new objects saved one after another into an empty folder: seconds, and syncs a save.
std::pair<double, double> TenThousandSaves() {
    constexpr int SAVES = 10000;
    PlayerFolder folder("BenchTenThousand", 0);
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
    Prepared prepared;
    g_prepared = &prepared;
    BestOfRepetitions collector(BestOfRepetitions::Clock::Real);
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    // Saving again deletes the replaced files, so it runs after the saves of new objects and
    // the 10,000 saves, which would otherwise create their files past those deleted inodes.
    benchmark::RunSpecifiedBenchmarks(&collector, "BM_SaveNewObject|BM_LoadObjects");
    auto [tenThousand, syncs] = TenThousandSaves();
    benchmark::RunSpecifiedBenchmarks(&collector, "BM_SaveAgain");
    benchmark::Shutdown();

    double at100 = collector.Best("BM_SaveNewObject/100");  // microseconds
    double at10k = collector.Best("BM_SaveNewObject/10000");
    double again100 = collector.Best("BM_SaveAgain/100");
    double again10k = collector.Best("BM_SaveAgain/10000");
    double load = collector.Best("BM_LoadObjects");  // milliseconds per load
    if (!AllRan("store", {at100, at10k, again100, again10k, load})) return 1;
    if (tenThousand < 0) {
        std::fprintf(stderr, "store: saved objects missing after 10,000 saves\n");
        return 1;
    }
    PrintFigure("store-save-us-at-100", at100, 1, "us", "<= 5000");
    PrintFigure("store-save-us-at-10000", at10k, 1, "us", "<= 5000");
    PrintFigure("store-save-growth", at10k / at100, 2, "ratio", "<= 1.2");
    PrintFigure("store-save-again-growth", again10k / again100, 2, "ratio", "<= 1.2");
    PrintFigure("store-syncs-per-save", syncs, 2, "syncs", "<= 2");
    PrintFigure("store-10k-saves-s", tenThousand, 2, "s", "none");
    PrintFigure("store-load-objects-per-s", LOAD_COUNT / (load / 1000.0), 0, "objects/s",
                ">= 20000");
    return 0;
}
