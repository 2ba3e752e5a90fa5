// The reference service under load: "GetHighestScores" over 1,000,000 score rows of 100,000
// players, driven by wrk over keep-alive HTTPS with 2 threads against the real executable; and
// the same call's rate over its HTTPS front's ceiling (a constant answer of the same size, same
// certificate, limits and threads) under 8 wrk threads and 48 connections; and the cost of one
// login ("ValidatePlayer", an argon2id verification) end to end.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "WrkSupport.h"
#include "engine/net/EmbeddedService.h"
#include "service/Passwords.h"
#include "service/SqliteStorage.h"

namespace {

constexpr int PLAYERS = 100'000;
constexpr int ROWS_PER_PLAYER = 10;
constexpr const char* STATISTIC = "Asteroids";
// Short turns, many of them: on a shared machine the load changes within seconds, and the
// shorter the gap between the two halves of a round, the less of that change one of them gets.
constexpr int CEILING_ROUNDS = 15;
constexpr int CEILING_SECONDS = 1;
// Enough generator threads that wrk is not what limits the faster of the two; connections
// within the service's per-address limit, beside the benchmark's own client.
constexpr int CEILING_WRK_THREADS = 8;
constexpr int CEILING_CONNECTIONS = 48;

void BM_Argon2idVerify(benchmark::State& state) {
    static service::Passwords passwords;
    static const std::string hash = passwords.Hash("correct horse");
    for (auto _ : state) benchmark::DoNotOptimize(passwords.Verify(hash, "correct horse"));
}
BENCHMARK(BM_Argon2idVerify)->Unit(benchmark::kMillisecond)->Iterations(10);

// The CPU seconds a running process has used so far.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    // State is the 3rd field; utime and stime the 14th and 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

using bench_support::ChildrenCpuSeconds;
using bench_support::Median;
using bench_support::RunCommand;

struct WrkLoad {
    int threads = 2;
    int connections = 16;
    int seconds = 10;
};

struct WrkRun {
    double rps = 0;
    double p99 = -1;  // ms
    // The share of its threads' time wrk was busy: near 1, the generator was the limit.
    double generatorBusy = 0;
    // The CPU cores the server kept busy on average.
    double serverCores = 0;
};

// Requests per second and the 99th percentile in ms of wrk against the ranked list of the
// server `pid`.
std::optional<WrkRun> RankedList(const std::string& baseUrl, pid_t pid, const std::string& script,
                                 WrkLoad load = {}) {
    std::string url = baseUrl + "/WebService/api/Master/GetHighestScores";
    double wrkBefore = ChildrenCpuSeconds(), serverBefore = ProcessCpuSeconds(pid);
    std::string out = RunCommand(
        "wrk -t" + std::to_string(load.threads) + " -c" + std::to_string(load.connections) + " -d" +
        std::to_string(load.seconds) + "s --latency -s '" + script + "' '" + url + "' 2>&1");
    WrkRun run;
    run.generatorBusy = (ChildrenCpuSeconds() - wrkBefore) / double(load.threads * load.seconds);
    run.serverCores = (ProcessCpuSeconds(pid) - serverBefore) / double(load.seconds);
    auto figures = bench_support::ReadWrk(out, "service");
    if (!figures) return std::nullopt;
    run.rps = figures->rps;
    run.p99 = figures->p99;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    testing_support::TempDir temp;
    auto dir = temp.Path() / "service";
    std::filesystem::create_directories(dir);
    service::Passwords passwords;
    const std::string password = "correct horse";
    {
        // One transaction of prepared statements; the service migrates nothing further on start.
        auto t0 = std::chrono::steady_clock::now();
        service::SqliteStorage storage(dir / "vantor.db");
        std::vector<service::SqliteStorage::SeedPlayer> players;
        players.reserve(PLAYERS);
        for (int i = 0; i < PLAYERS; ++i) {
            char id[37];
            std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", i, i);
            players.push_back({id, "Player" + std::to_string(i)});
        }
        storage.SeedScores(players, STATISTIC, ROWS_PER_PLAYER, passwords.Hash(password),
                           1'800'000'000);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "service: seeded %d players and %d score rows in %.1f s\n", PLAYERS,
                     PLAYERS * ROWS_PER_PLAYER, s);
    }

    engine::net::EmbeddedService::Options options;
    options.Executable = VANTOR_SERVICE_EXE;
    options.DataDir = dir;
    auto service = engine::net::EmbeddedService::Start(options);

    httplib::SSLClient client("127.0.0.1", service->Port());
    client.set_ca_cert_path(service->CaFile().c_str());
    client.enable_server_certificate_verification(true);
    client.set_tcp_nodelay(true);
    auto check =
        client.Post("/WebService/api/Master/GetHighestScores",
                    std::string("{\"Statistic\":\"") + STATISTIC + "\"}", "application/json");
    if (!check || check->status != 200 || check->body.size() < 20) {
        std::fprintf(stderr, "service: the ranked list did not answer\n");
        return 1;
    }

    // One login end to end, over a kept-alive connection: the median of a few.
    std::vector<double> logins;
    const std::string login =
        "{\"PlayerName\":\"Player42\",\"Password\":\"" + password + "\",\"Version\":\"0.9.42\"}";
    for (int i = 0; i < 15; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = client.Post("/WebService/api/Master/ValidatePlayer", login, "application/json");
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        if (!r || r->status != 200) {
            std::fprintf(stderr, "service: login failed\n");
            return 1;
        }
        logins.push_back(ms);
    }
    std::sort(logins.begin(), logins.end());
    double loginMs = logins[logins.size() / 2];

    std::string script = (temp.Path() / "post.lua").string();
    std::ofstream(script) << "wrk.method = \"POST\"\n"
                          << "wrk.body = '{\"Statistic\":\"" << STATISTIC << "\"}'\n"
                          << "wrk.headers[\"Content-Type\"] = \"application/json\"\n";
    auto ranked = RankedList(service->BaseUrl(), service->Pid(), script);
    if (!ranked) return 1;
    double rps = ranked->rps, p99 = ranked->p99;

    // The ceiling: the service's own HTTPS front with the same certificate, limits and threads
    // answering a constant body of the list's size. Both under enough load that the generator is
    // not the limit, taking turns (in alternating order) so that a change of load on the machine
    // hits both alike; the median of the rounds' ratios.
    auto bodyFile = temp.Path() / "answer.json";
    std::ofstream(bodyFile, std::ios::binary) << check->body;
    engine::net::EmbeddedService::Options ceilingOptions;
    ceilingOptions.Executable = CONSTANT_ANSWER_EXE;
    ceilingOptions.DataDir = temp.Path() / "constant";
    ceilingOptions.ExtraArguments = {"--cert", (dir / "server.pem").string(),
                                     "--key",  (dir / "server-key.pem").string(),
                                     "--body", bodyFile.string()};
    auto ceiling = engine::net::EmbeddedService::Start(ceilingOptions);
    const WrkLoad saturating{CEILING_WRK_THREADS, CEILING_CONNECTIONS, CEILING_SECONDS};
    std::vector<double> ratios, listedRates, constantRates, busy;
    for (int round = 0; round < CEILING_ROUNDS; ++round) {
        std::optional<WrkRun> listed, constant;
        auto runListed = [&] {
            listed = RankedList(service->BaseUrl(), service->Pid(), script, saturating);
        };
        auto runConstant = [&] {
            constant = RankedList(ceiling->BaseUrl(), ceiling->Pid(), script, saturating);
        };
        if (round % 2 == 0) {
            runListed();
            if (listed) runConstant();
        } else {
            runConstant();
            if (constant) runListed();
        }
        if (!listed || !constant) return 1;
        std::fprintf(stderr,
                     "service: ceiling round %d: %.0f over %.0f req/s; wrk busy %.0f%% and %.0f%% "
                     "of its threads, the servers %.1f and %.1f cores\n",
                     round + 1, listed->rps, constant->rps, 100 * listed->generatorBusy,
                     100 * constant->generatorBusy, listed->serverCores, constant->serverCores);
        ratios.push_back(listed->rps / constant->rps);
        listedRates.push_back(listed->rps);
        constantRates.push_back(constant->rps);
        busy.push_back(constant->generatorBusy);
    }
    ceiling->Stop();
    service->Stop();

    // An older build of the service over the same data, for a figure measured in the same run.
    if (const char* baseline = std::getenv("VANTOR_BASELINE_SERVICE")) {
        options.Executable = baseline;
        auto old = engine::net::EmbeddedService::Start(options);
        auto before = RankedList(old->BaseUrl(), old->Pid(), script);
        old->Stop();
        if (!before) return 1;
        if (before)
            std::printf(
                "service-ranked-list-rps-vs-baseline: %.2f x (target >= 1; baseline %.0f "
                "req/s)\n",
                rps / before->rps, before->rps);
    }

    std::printf(
        "service-ranked-list-ceiling-ratio: %.3f x (target >= 0.9; median of %d rounds, %.0f over "
        "%.0f req/s, wrk busy %.0f%% of its threads on the ceiling)\n",
        Median(ratios), CEILING_ROUNDS, Median(listedRates), Median(constantRates),
        100 * Median(busy));
    const auto& p = passwords.Params();
    std::printf("service-ranked-list-rps: %.0f req/s (target >= 5000)\n", rps);
    std::printf("service-ranked-list-p99-ms: %.2f ms (target <= 20)\n", p99);
    std::printf("service-login-ms: %.1f ms (target <= 100; argon2id m=%u KiB t=%u p=%u)\n", loginMs,
                p.MemoryKiB, p.Iterations, p.Parallelism);
    return 0;
}
