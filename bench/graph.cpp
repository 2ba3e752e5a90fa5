// Reading state-machine graphs: the time per state of a 40,000-state graph against a
// 4,000-state one, so that a reader whose work per line grows with the graph shows at once.
#include "engine/fsm/Graph.h"

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/fsm/Globals.h"

namespace {

using engine::fsm::Graph;

// A chain of states, each with an action, an event back to the one before and a finish on to
// the next, as a large generated graph has.
std::string ChainGraph(int states) {
    std::string text = "var any n = 0\nglobal string Seen = \"\"\n";
    for (int i = 0; i < states; ++i) {
        std::string next = "S" + std::to_string((i + 1) % states);
        std::string back = "S" + std::to_string((i + states - 1) % states);
        text += "state S" + std::to_string(i) + "\n  do Arith out=$n a=$n op=+ b=1\n  on BACK -> " +
                back + "\n  finished -> " + next + "\n";
    }
    return text;
}

void EvictCaches() {
    static std::vector<char> block(64 << 20);
    for (std::size_t i = 0; i < block.size(); i += 64) block[i]++;
    benchmark::ClobberMemory();
}

void BM_GraphLoad(benchmark::State& state) {
    const int states = int(state.range(0));
    const std::string text = ChainGraph(states);
    for (auto _ : state) {
        auto graph = Graph::Parse(text, "bench.graph");
        benchmark::DoNotOptimize(graph.get());
        // Loading is measured, not freeing. A graph loads once, with its scene, so each load
        // starts with cold caches: a small graph kept hot between loads would flatter it.
        state.PauseTiming();
        graph.reset();
        engine::fsm::Globals::Reset();
        EvictCaches();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * states);
}
BENCHMARK(BM_GraphLoad)->Arg(4000)->Arg(40000)->Repetitions(9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The heap keeps what a load freed, whichever size ran first: otherwise glibc's moving
    // thresholds hand the large graph fresh pages to fault in or not depending on the order, and
    // the figure measures the allocator's history rather than the reader.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    auto best = bench_support::RunAndTakeBest(argc, argv, "graph",
                                              bench_support::BestOfRepetitions::Clock::Cpu,
                                              {"BM_GraphLoad/4000", "BM_GraphLoad/40000"});
    if (!best) return 1;
    auto [small, large] = *best;
    // Per state: 1 when loading is linear in the number of states.
    bench_support::PrintFigure("graph-load-growth", (large / 40000) / (small / 4000), 2, "ratio",
                               "<= 1.3");
    return 0;
}
