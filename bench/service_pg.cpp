// The reference service on PostgreSQL: "GetHighestScores" over 1,000,000 score rows of 100,000
// players with wrk (2 threads, keep-alive HTTPS) against the real executable, in turns with the
// same call on SQLite in the same run; and the ranked list's and the login's throughput of two
// service processes on one database over one, each process on its own share of the cores, as on a
// machine of its own. Exits 1 when any figure could not be measured, naming it.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "WrkSupport.h"
#include "engine/net/EmbeddedService.h"
#include "postgres/PgServer.h"
#include "service/Passwords.h"
#include "service/PgStorage.h"
#include "service/SqliteStorage.h"

namespace {

// One seeding pass fills a PostgreSQL database and an SQLite file with equally many players and
// scores, and all later loads run against these. The ranked-list rate is measured on each store in
// turn, then logins are measured on one service process and on two sharing the PostgreSQL
// database. StartOn and the CPU list given to wrk keep the processes and the load on separate
// cores where there are enough. A rate that cannot be read becomes an empty optional, and the
// figures that depend on it are left out.
constexpr int PLAYERS = 100'000;
constexpr int ROWS_PER_PLAYER = 10;
constexpr const char* STATISTIC = "Asteroids";
constexpr const char* PASSWORD = "correct horse";

using bench_support::Median;
using bench_support::RunCommand;

// wrk threads for each process in the measurement of one process against two: with two each,
// on a busy machine the pair at times served no more than one process alone (the generator's
// threads waiting for a core rather than busy); the busy share of its threads is printed with
// the figure, for a generator that works flat out.
constexpr int PAIR_WRK_THREADS = 4;
// Each measurement of one process or of the pair is this long, in the order one, two, two, one,
// so that a change of the machine's load within the four hits both alike.
constexpr int WRK_SECONDS = 5;
// Rounds of PostgreSQL against SQLite: each serves twice a round, in the order A B B A (then
// B A A B), so that a change of the machine's load within a round hits both alike; short turns
// keep the two sides of a round close in time.
constexpr int TURNS = 5;
constexpr int TURN_SECONDS = 2;
// Each service serves this long before the rounds (connections, caches and the database's
// backends warmed up), unmeasured.
constexpr int WARM_UP_SECONDS = 1;

std::optional<double> Rps(const std::string& out) {
    auto figures = bench_support::ReadWrk(out, "service-pg");
    if (!figures) return std::nullopt;
    return figures->rps;
}

// wrk's own time-out (2 s) is shorter than a login may wait at 32 connections on a busy
// machine (the password hash takes its time), which made a run fail now and then.
std::string Wrk(const std::string& cpus, int threads, int connections, const std::string& script,
                const std::string& url, int seconds = WRK_SECONDS) {
    std::string pin = cpus.empty() ? "" : "taskset -c " + cpus + " ";
    return pin + "wrk -t" + std::to_string(threads) + " -c" + std::to_string(connections) + " -d" +
           std::to_string(seconds) + "s --timeout 20s -s '" + script + "' '" + url + "' 2>&1";
}

// The rate of one process alone and of two side by side, each process on its own `share` of
// the cores from 0 and the load on the rest.
struct Pair {
    std::optional<double> one, twoA, twoB;
    // The share of their time the generator's threads were busy, alone and for the pair.
    double busyOne = 0, busyTwo = 0;
    std::optional<double> Ratio() const {
        if (!one || !twoA || !twoB) return std::nullopt;
        return (*twoA + *twoB) / *one;
    }
};

// The CPUs this process may run on (a `taskset` it was started under narrows them).
std::vector<int> AllowedCpus() {
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    std::vector<int> out;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &all)) out.push_back(i);
    return out;
}

// `count` of `cpus` from `from`, as taskset's list.
std::string CpuList(const std::vector<int>& cpus, int from, int count) {
    std::string out;
    for (int i = from; i < from + count && i < int(cpus.size()); ++i)
        out += (out.empty() ? "" : ",") + std::to_string(cpus[std::size_t(i)]);
    return out;
}

// Starts the service with this process's CPU set narrowed to `count` of `cpus` from `from` (its
// threads inherit it).
std::unique_ptr<engine::net::EmbeddedService> StartOn(
    const engine::net::EmbeddedService::Options& o, const std::vector<int>& cpus, int from,
    int count) {
    cpu_set_t all, some;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&some);
    for (int i = from; i < from + count && i < int(cpus.size()); ++i)
        CPU_SET(cpus[std::size_t(i)], &some);
    if (count > 0) sched_setaffinity(0, sizeof some, &some);
    auto s = engine::net::EmbeddedService::Start(o);
    sched_setaffinity(0, sizeof all, &all);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // Whole-program figures only: the flags are read, no micro-benchmark is registered.
    benchmark::Initialize(&argc, argv);
    auto* server = pg_tests::PgServer::Get();
    if (!server) {
        std::fprintf(stderr, "service-pg: skipped: %s\n", pg_tests::PgServer::Why().c_str());
        return 0;
    }
    testing_support::TempDir temp;
    service::Passwords passwords;
    const std::string hash = passwords.Hash(PASSWORD);
    std::string url = server->NewDatabase();
    {
        auto t0 = std::chrono::steady_clock::now();
        service::PgStorage pg(url, 1);
        pg.SeedScores(PLAYERS, "Player", STATISTIC, ROWS_PER_PLAYER, hash, 1'800'000'000);
        std::filesystem::create_directories(temp.Path() / "sqlite");
        service::SqliteStorage lite(temp.Path() / "sqlite" / "vantor.db");
        std::vector<service::SqliteStorage::SeedPlayer> players;
        players.reserve(PLAYERS);
        for (int i = 0; i < PLAYERS; ++i)
            players.push_back({"seed-" + std::to_string(i), "Player" + std::to_string(i)});
        lite.SeedScores(players, STATISTIC, ROWS_PER_PLAYER, hash, 1'800'000'000);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr,
                     "service-pg: seeded both with %d players and %d score rows in %.1f s\n",
                     PLAYERS, PLAYERS * ROWS_PER_PLAYER, s);
    }

    std::string ranked = (temp.Path() / "ranked.lua").string();
    std::ofstream(ranked) << "wrk.method = \"POST\"\n"
                          << "wrk.body = '{\"Statistic\":\"" << STATISTIC << "\"}'\n"
                          << "wrk.headers[\"Content-Type\"] = \"application/json\"\n";
    std::string login = (temp.Path() / "login.lua").string();
    std::ofstream(login) << "wrk.method = \"POST\"\n"
                         << "wrk.headers[\"Content-Type\"] = \"application/json\"\n"
                         << "request = function()\n"
                         << "  local body = '{\"PlayerName\":\"Player' .. math.random(0, 99999) .. "
                            "'\",\"Password\":\""
                         << PASSWORD << "\",\"Version\":\"0.9.42\"}'\n"
                         << "  return wrk.format(nil, nil, nil, body)\n"
                         << "end\n";
    const std::string path = "/WebService/api/Master/";

    engine::net::EmbeddedService::Options o;
    o.Executable = VANTOR_SERVICE_EXE;
    // Both served in turns (see TURNS), so that a change of load on the machine hits both
    // alike: the median of the rounds' ratios.
    std::optional<double> pgRps, liteRps, pgOverLite;
    {
        o.DataDir = temp.Path() / "sqlite";
        auto lite = engine::net::EmbeddedService::Start(o);
        o.DataDir = temp.Path() / "pg-a";
        o.ExtraArguments = {"--database", url};
        auto pg = engine::net::EmbeddedService::Start(o);
        std::vector<double> pgRates, liteRates, ratios;
        auto run = [&](const engine::net::EmbeddedService& s, int seconds = TURN_SECONDS) {
            return Rps(RunCommand(
                Wrk("", 2, 16, ranked, s.BaseUrl() + path + "GetHighestScores", seconds)));
        };
        run(*lite, WARM_UP_SECONDS);
        run(*pg, WARM_UP_SECONDS);
        for (int round = 0; round < TURNS; ++round) {
            const engine::net::EmbeddedService* order[] = {lite.get(), pg.get()};
            if (round % 2 == 1) std::swap(order[0], order[1]);
            std::optional<double> first = run(*order[0]), second = run(*order[1]);
            std::optional<double> third = run(*order[1]), fourth = run(*order[0]);
            if (!first || !second || !third || !fourth) break;
            double l = (round % 2 == 0 ? *first + *fourth : *second + *third) / 2;
            double p = (round % 2 == 0 ? *second + *third : *first + *fourth) / 2;
            liteRates.push_back(l);
            pgRates.push_back(p);
            ratios.push_back(p / l);
        }
        if (int(ratios.size()) == TURNS) {
            pgRps = Median(pgRates);
            liteRps = Median(liteRates);
            pgOverLite = Median(ratios);
        }
    }
    std::vector<const char*> missing;
    if (pgRps)
        std::printf("service-pg-ranked-list-rps: %.0f req/s (target >= 5000)\n", *pgRps);
    else
        missing.push_back("service-pg-ranked-list-rps");
    if (pgOverLite)
        std::printf(
            "service-pg-over-sqlite: %.2f x (target >= 0.5; median of %d rounds; SQLite %.0f "
            "req/s)\n",
            *pgOverLite, TURNS, *liteRps);
    else
        missing.push_back("service-pg-over-sqlite");

    // A quarter of the cores for each process, the rest for the load and the database server,
    // as on machines of their own: left free to run anywhere, the server's backends took the
    // second process's idle cores while one served alone, and shared the services' own cores
    // once both served.
    const std::vector<int> cpus = AllowedCpus();
    int cores = int(cpus.size());
    int share = std::max(1, cores / 4);
    std::string loadCpus = cores > 2 * share ? CpuList(cpus, 2 * share, cores - 2 * share) : "";
    if (cores > 2 * share) {
        cpu_set_t rest;
        CPU_ZERO(&rest);
        for (int i = 2 * share; i < cores; ++i) CPU_SET(cpus[std::size_t(i)], &rest);
        for (pid_t pid : server->Processes()) sched_setaffinity(pid, sizeof rest, &rest);
    }
    auto measure = [&](const std::string& script, const std::string& function, int connections) {
        Pair p;
        o.DataDir = temp.Path() / "pg-a";
        auto a = StartOn(o, cpus, 0, share);
        std::string urlA = a->BaseUrl() + path + function;
        auto alone = [&] {
            return Rps(RunCommand(Wrk(loadCpus, PAIR_WRK_THREADS, connections, script, urlA)));
        };
        double cpu = bench_support::ChildrenCpuSeconds();
        std::optional<double> one = alone();
        double busyOne = bench_support::ChildrenCpuSeconds() - cpu;
        o.DataDir = temp.Path() / "pg-b";
        auto b = StartOn(o, cpus, share, share);
        std::string urlB = b->BaseUrl() + path + function;
        std::vector<double> a2, b2;
        cpu = bench_support::ChildrenCpuSeconds();
        for (int turn = 0; turn < 2; ++turn) {
            std::string outB;
            std::thread loadB([&] {
                outB = RunCommand(Wrk(loadCpus, PAIR_WRK_THREADS, connections, script, urlB));
            });
            std::optional<double> ra = alone();
            loadB.join();
            std::optional<double> rb = Rps(outB);
            if (!ra || !rb) return p;
            a2.push_back(*ra);
            b2.push_back(*rb);
        }
        p.busyTwo =
            (bench_support::ChildrenCpuSeconds() - cpu) / (4 * PAIR_WRK_THREADS * WRK_SECONDS);
        // B idle meanwhile, on cores of its own.
        cpu = bench_support::ChildrenCpuSeconds();
        std::optional<double> again = alone();
        busyOne += bench_support::ChildrenCpuSeconds() - cpu;
        if (!one || !again) return p;
        p.one = (*one + *again) / 2;
        p.twoA = (a2[0] + a2[1]) / 2;
        p.twoB = (b2[0] + b2[1]) / 2;
        p.busyOne = busyOne / (2 * PAIR_WRK_THREADS * WRK_SECONDS);
        return p;
    };

    Pair ranking = measure(ranked, "GetHighestScores", 16);
    if (auto r = ranking.Ratio())
        std::printf(
            "service-pg-two-instances-ranked-ratio: %.2f x (target >= 1.7; %d cores, %d per "
            "process; one %.0f req/s, two %.0f + %.0f; wrk threads busy %.0f%% and %.0f%%)\n",
            *r, cores, share, *ranking.one, *ranking.twoA, *ranking.twoB, 100 * ranking.busyOne,
            100 * ranking.busyTwo);
    else
        missing.push_back("service-pg-two-instances-ranked-ratio");

    Pair logins = measure(login, "ValidatePlayer", 32);
    if (auto r = logins.Ratio())
        std::printf(
            "service-two-instances-ratio: %.2f x (target >= 1.7 with >= 4 cores; %d cores, %d "
            "per process; one %.0f logins/s, two %.0f)\n",
            *r, cores, share, *logins.one, *logins.twoA + *logins.twoB);
    else
        missing.push_back("service-two-instances-ratio");

    // A figure left out must fail the run, not pass it unseen.
    for (const char* name : missing)
        std::fprintf(stderr, "service-pg: %s missing: its measurement failed (see above)\n", name);
    return missing.empty() ? 0 : 1;
}
