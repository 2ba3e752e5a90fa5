// The local player store: saving a new space object into a folder of 100 and of 10,000 (a save
// adds its id at the index's end, so its cost must not grow with the index), saving a saved one
// again at both sizes, the syncs a save asks for, 10,000 saves one after another, and loading
// objects back.
//
// Both sizes are one player folder, switched between them untimed: the 9,900 objects beyond the
// first 100 are moved in from a folder aside or out to it, and the index swapped with the other
// size's. The file system then gives both sizes' new files the same part of the disk: without
// a journal it keeps inodes freed in the last minutes (ten here, the write-back expiry) out of
// use, and every creation near them first passes them all, so two folders can differ tenfold in
// what a new file costs, whatever the store does. Every folder is made once, before anything is
// timed, and synced, so no write-back of setting up lands in a timed sync. What a timed save
// added is taken back untimed without deleting a file or rewriting the index: the new object's
// file is moved to a folder aside, the index cut back to its length, and all three synced. The
// figures are medians of repetitions of both sizes taking turns.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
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

// Renames `from` to `to`, or throws.
void Move(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw std::runtime_error("can't move " + from + " to " + to);
}

// A player folder of `count` saved objects, written directly (without the syncs of a real save)
// so that setting up is quick; with `extra` more kept aside in `spare`, listed in the index kept
// there, which Switch moves in or out.
struct PlayerFolder {
    std::string path, spare;
    std::string firstId;
    std::vector<std::string> extraIds;
    long long indexSize = 0, otherIndexSize = 0;
    bool extended = false;

    PlayerFolder(const std::string& player, int count, int extra = 0,
                 const std::string& spareFolder = "") {
        IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>(player);
        IOController::SetPlayerPasswordLocal("pw");
        path = IOController::_Path;
        spare = spareFolder;
        std::string index;
        for (int i = 0; i < count + extra; ++i) {
            SpaceObject o = NewObject(i);
            std::string folder = i < count ? path : spare;
            std::ofstream(folder + o.ObjectId, std::ios::binary)
                << storage::EncodeLengthPrefixed(ToJson(o));
            index += o.ObjectId + ";";
            if (i == 0) firstId = o.ObjectId;
            if (i == count - 1) {
                std::ofstream(path + "SpaceObjects.dat", std::ios::binary) << index << "\n";
                indexSize = (long long)index.size() + 1;
            }
            if (i >= count) extraIds.push_back(o.ObjectId);
        }
        if (extra) {
            std::ofstream(spare + "SpaceObjects.dat", std::ios::binary) << index << "\n";
            otherIndexSize = (long long)index.size() + 1;
        }
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0) throw std::runtime_error("can't sync " + path);
        ::close(fd);
    }

    // To `count` + `extra` objects or back to `count`: the extra objects' files moved, the two
    // indexes exchanged (nothing deleted), all synced.
    void Switch(bool toExtended) {
        if (toExtended == extended) return;
        for (const auto& id : extraIds)
            toExtended ? Move(spare + id, path + id) : Move(path + id, spare + id);
        std::string here = path + "SpaceObjects.dat", there = spare + "SpaceObjects.dat";
        if (::renameat2(AT_FDCWD, here.c_str(), AT_FDCWD, there.c_str(), RENAME_EXCHANGE) != 0)
            throw std::runtime_error("can't exchange " + here + " and " + there);
        std::swap(indexSize, otherIndexSize);
        extended = toExtended;
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0) throw std::runtime_error("can't sync " + path);
        ::close(fd);
    }

    // Back to the folder as it was, after a save of the new object `id`: its file moved to
    // `aside`, the index cut to its length and its closing line break written again.
    void TakeBack(const std::string& id, const std::string& aside) const {
        Move(path + id, aside + id);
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
// folder removed between them would leave thousands of freed inodes behind).
struct Prepared {
    testing_support::TempDir temp;
    std::string aside, spare;
    std::unique_ptr<PlayerFolder> saves, load;

    Prepared() {
        engine::DataFolders::SetOverride(temp.Path());
        engine::InstallDefaultJsonSettings();
        aside = (temp.Path() / "aside").string() + "/";
        spare = (temp.Path() / "spare").string() + "/";
        std::filesystem::create_directory(aside);
        std::filesystem::create_directory(spare);
        // One less than the size: the timed save is the folder's 100th or 10,000th object.
        saves = std::make_unique<PlayerFolder>("Bench", SMALL - 1, LARGE - SMALL, spare);
        load = std::make_unique<PlayerFolder>("BenchLoad", LOAD_COUNT);
    }
    ~Prepared() {
        IOController::PlayerModel.reset();
        IOController::_Path.clear();
        engine::DataFolders::SetOverride(std::nullopt);
    }
    // The saves' folder at state.range(0) - 1 objects.
    const PlayerFolder& AtSize(std::int64_t size) {
        saves->Switch(size == LARGE);
        IOController::_Path = saves->path;
        return *saves;
    }
};

Prepared* g_prepared = nullptr;

// Every repetition's real time per iteration, by "function/arguments"; the median of each. The
// state the file system is in drifts through a run and weighs on both sizes alike, so the
// middle repetition says more than the luckiest.
class MedianOfRepetitions : public benchmark::ConsoleReporter {
public:
    MedianOfRepetitions() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            _times[name].push_back(r.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // In the benchmark's unit; 0 when it did not run.
    double Median(const std::string& name) const {
        auto it = _times.find(name);
        if (it == _times.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> _times;
};

// One save of a new object into the folder of state.range(0) - 1 objects.
void BM_SaveNewObject(benchmark::State& state) {
    const PlayerFolder& folder = g_prepared->AtSize(state.range(0));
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
    const PlayerFolder& folder = g_prepared->AtSize(state.range(0));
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
// Each save frees the inode of the file it replaces, which slows the creations after it for
// minutes: short repetitions of both sizes taking turns share that alike.
BENCHMARK(BM_SaveAgain)
    ->Arg(SMALL)
    ->Arg(LARGE)
    ->Iterations(SAVES_A_REPETITION / 4)
    ->Repetitions(16)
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
    MedianOfRepetitions collector;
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

    double at100 = collector.Median("BM_SaveNewObject/100");  // microseconds
    double at10k = collector.Median("BM_SaveNewObject/10000");
    double again100 = collector.Median("BM_SaveAgain/100");
    double again10k = collector.Median("BM_SaveAgain/10000");
    double load = collector.Median("BM_LoadObjects");  // milliseconds per load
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
