#pragma once
// What the benchmarks with repetitions share: running them with the repetitions of all cases
// taking turns, keeping the fastest repetition of each, and printing the figures, each line in the
// form scripts/run-benchmarks reads; and a process's resident memory.
#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench_support {

// Keeps every repetition's time per iteration, by "function" or "function/arguments".
class BestOfRepetitions : public benchmark::ConsoleReporter {
public:
    enum class Clock { Cpu, Real };

    // No colours: the figures printed after the runs must start their lines.
    explicit BestOfRepetitions(Clock clock) : ConsoleReporter(OO_Tabular), _clock(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            _times[name].push_back(_clock == Clock::Cpu ? r.GetAdjustedCPUTime()
                                                        : r.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The fastest repetition, in the benchmark's unit; 0 when it did not run. Other work on the
    // machine only ever adds time.
    double Best(const std::string& name) const {
        auto it = _times.find(name);
        if (it == _times.end() || it->second.empty()) return 0;
        return *std::min_element(it->second.begin(), it->second.end());
    }

private:
    Clock _clock;
    std::map<std::string, std::vector<double>> _times;
};

// Runs the benchmarks the command line selects, repetitions of different cases taking turns, so
// that a change of load on the machine hits all alike.
inline void RunInterleaved(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// False, with a line on stderr, unless every time is positive.
inline bool AllRan(const char* bench, std::initializer_list<double> times) {
    for (double t : times)
        if (t <= 0) {
            std::fprintf(stderr, "%s: a benchmark did not run\n", bench);
            return false;
        }
    return true;
}

// The usual run of a benchmark program: the benchmarks the command line selects, interleaved,
// and the fastest repetition of each of `names` in that order; none, with a line on stderr, when
// one did not run.
template <std::size_t N>
std::optional<std::array<double, N>> RunAndTakeBest(int argc, char** argv, const char* bench,
                                                    BestOfRepetitions::Clock clock,
                                                    const char* const (&names)[N]) {
    BestOfRepetitions collector(clock);
    RunInterleaved(argc, argv, collector);
    std::array<double, N> best{};
    for (std::size_t i = 0; i < N; ++i) {
        best[i] = collector.Best(names[i]);
        if (best[i] <= 0) {
            std::fprintf(stderr, "%s: a benchmark did not run\n", bench);
            return std::nullopt;
        }
    }
    return best;
}

// One figure line: "<name>: <value> <unit> (target <target>)".
inline void PrintFigure(const char* name, double value, int decimals, const char* unit,
                        const char* target) {
    std::printf("%s: %.*f %s (target %s)\n", name, decimals, value, unit, target);
}

// The resident memory of process `pid` in MB (VmRSS); -1 when it can't be read.
inline double ResidentMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

}  // namespace bench_support
