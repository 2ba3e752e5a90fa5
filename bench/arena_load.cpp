// Loading the arena with a player folder of 10 and of 10,000 saved space objects: the costliest
// frame from the scene's load until it has settled, the hangar's start among them; and the
// costliest frame of opening the hangar there for the first time. The hangar shows a page of
// twelve, so what it reads must not grow much with the folder: the figures are the large
// folder's costliest frames against the small one's, both folders made before anything is timed
// and their repetitions taking turns.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "Harness.h"
#include "content/GameScenes.h"
#include "engine/core/Core.h"
#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/store/DataFolders.h"
#include "engine/widgets/InputDispatcher.h"
#include "storage/IOController.h"
#include "storage/StoreFiles.h"
#include "webservice/models/PlayerModel.h"
#include "world/SpaceObject.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SMALL = 10, LARGE = 10000;
// Frames stepped after the load: the scene's start and the hangar's read land in the first few.
constexpr int FRAMES = 20;

struct World {
    testing_support::TempDir dir;
    std::unique_ptr<engine::Engine> eng;

    World() {
        engine::Log::SetConsole(false);
        engine::DataFolders::SetOverride(dir.Path());
        eng = std::make_unique<engine::Engine>();
        content::RegisterGameScenes();
        Fill("small", SMALL);
        Fill("large", LARGE);
    }
    ~World() {
        eng.reset();
        engine::DataFolders::SetOverride(std::nullopt);
    }

    // A player folder of `count` objects of every kind in turn, written as the store writes them.
    static void Fill(const std::string& player, int count) {
        std::string path = IOController::PlayerFolder(player);
        std::filesystem::create_directories(path);
        std::vector<SpaceObject> kinds;
        for (std::size_t i = 0; i < engine::EnumInfo<Enumerations::SpaceObjectType>::Count; ++i) {
            try {
                kinds.emplace_back(Enumerations::SpaceObjectType(i));
            } catch (const SpaceObjectTemplateError&) {
            }
        }
        std::string index;
        for (int i = 0; i < count; ++i) {
            SpaceObject o = kinds[std::size_t(i) % kinds.size()];
            o.ObjectId = engine::Guid::NewGuid().ToString();
            storage::WriteStringFile(path + o.ObjectId, ToJson(o), /*syncFolder=*/false);
            index += o.ObjectId + ";";
        }
        storage::WriteTextFile(path + "SpaceObjects.dat", index);
    }

    // The arena loaded for `player`: its costliest frame in seconds; with `open`, the costliest
    // frame of opening the hangar once it has loaded instead.
    double LoadArena(const std::string& player, bool open) {
        auto model = std::make_shared<Vantor::PlayerModel>();
        model->PlayerName = player;
        IOController::PlayerModel = model;
        IOController::_Path.clear();
        IOController::SpaceObjectList.reset();
        engine::Scenes::Load("Arena");
        double worst = 0;
        if (open) {
            for (int f = 0; f < FRAMES; ++f) eng->Step(1.0f / 60.0f);
            auto* button = engine::SceneObject::Find("HangarButton");
            if (!button) return 0;
            engine::InputDispatcher::SendClick(button);
        }
        for (int f = 0; f < FRAMES; ++f) {
            auto start = Clock::now();
            eng->Step(1.0f / 60.0f);
            worst = std::max(worst, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return worst;
    }
};

std::unique_ptr<World> g_world;

World& TheWorld() {
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

// Each iteration loads the arena for the folder the argument names; its time is LoadArena's
// costliest frame.
void RunArena(benchmark::State& state, bool open) {
    auto& world = TheWorld();
    const std::string player = state.range(0) == SMALL ? "small" : "large";
    for (auto _ : state) state.SetIterationTime(world.LoadArena(player, open));
}

// The small folder and the large one, each measured alike.
void BothFolders(benchmark::internal::Benchmark* b) {
    b->Arg(SMALL)->Arg(LARGE);
    b->Iterations(3)->Repetitions(7)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_ArenaLoad(benchmark::State& state) {
    RunArena(state, false);
}
BENCHMARK(BM_ArenaLoad)->Apply(BothFolders);

void BM_HangarOpen(benchmark::State& state) {
    RunArena(state, true);
}
BENCHMARK(BM_HangarOpen)->Apply(BothFolders);

}  // namespace

int main(int argc, char** argv) {
    using bench_support::BestOfRepetitions;
    auto best = bench_support::RunAndTakeBest(
        argc, argv, "arena_load", BestOfRepetitions::Clock::Real,
        {"BM_ArenaLoad/10", "BM_ArenaLoad/10000", "BM_HangarOpen/10", "BM_HangarOpen/10000"});
    g_world.reset();
    if (!best) return 1;
    auto [small, large, openSmall, openLarge] = *best;  // milliseconds
    bench_support::PrintFigure("arena-load-ms-at-10", small, 2, "ms", "none");
    bench_support::PrintFigure("arena-load-ms-at-10000", large, 2, "ms", "none");
    bench_support::PrintFigure("arena-load-growth", large / small, 2, "ratio", "<= 1.5");
    bench_support::PrintFigure("hangar-open-ms-at-10", openSmall, 2, "ms", "none");
    bench_support::PrintFigure("hangar-open-ms-at-10000", openLarge, 2, "ms", "none");
    return 0;
}
