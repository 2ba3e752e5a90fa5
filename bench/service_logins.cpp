// Logins under a burst, against the real executable: 500 "ValidatePlayer" calls over 64
// kept-alive HTTPS connections, each an argon2id verification at the service's own cost, five
// times. The service's resident memory 5 s after the last burst, and its login rate against
// argon2id alone on as many threads as the service has hash workers (one per usable core).
#include <argon2.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Harness.h"
#include "engine/net/EmbeddedService.h"
#include "service/Passwords.h"
#include "service/SqliteStorage.h"

namespace {

constexpr int LOGINS = 500;
constexpr int CONNECTIONS = 64;
constexpr int ROUNDS = 5;
constexpr const char* PASSWORD = "correct horse";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Hashes per second of `count` argon2id hashes (the service's parameters) on `threads` threads.
double Argon2idRate(int threads, int count) {
    service::Argon2Params p;
    std::atomic<int> next{0};
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&] {
            unsigned char out[32];
            const char salt[] = "saltsaltsaltsalt";
            while (next.fetch_add(1) < count)
                argon2id_hash_raw(p.Iterations, p.MemoryKiB, p.Parallelism, PASSWORD, 13, salt, 16,
                                  out, sizeof out);
        });
    for (auto& t : workers) t.join();
    return count / SecondsSince(t0);
}

// Logins per second of LOGINS logins over CONNECTIONS connections; 0 when one failed.
double LoginRate(const engine::net::EmbeddedService& service) {
    std::atomic<int> next{0}, failed{0};
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < CONNECTIONS; ++c)
        clients.emplace_back([&, c] {
            httplib::SSLClient client("127.0.0.1", service.Port());
            client.set_ca_cert_path(service.CaFile().c_str());
            client.enable_server_certificate_verification(true);
            client.set_keep_alive(true);
            client.set_read_timeout(60);
            std::string body = "{\"PlayerName\":\"Player" + std::to_string(c) +
                               "\",\"Password\":\"" + PASSWORD + "\",\"Version\":\"0.9.42\"}";
            while (next.fetch_add(1) < LOGINS) {
                auto r =
                    client.Post("/WebService/api/Master/ValidatePlayer", body, "application/json");
                if (!r || r->status != 200) ++failed;
            }
        });
    for (auto& t : clients) t.join();
    double s = SecondsSince(t0);
    if (failed > 0) {
        std::fprintf(stderr, "service_logins: %d of %d logins failed\n", failed.load(), LOGINS);
        return 0;
    }
    return LOGINS / s;
}

}  // namespace

int main() {
    testing_support::TempDir temp;
    auto dir = temp.Path() / "service";
    std::filesystem::create_directories(dir);
    {
        service::Passwords passwords;
        service::SqliteStorage storage(dir / "vantor.db");
        std::vector<service::SqliteStorage::SeedPlayer> players;
        for (int i = 0; i < CONNECTIONS; ++i) {
            char id[37];
            std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", i, i);
            players.push_back({id, "Player" + std::to_string(i)});
        }
        storage.SeedScores(players, "Asteroids", 1, passwords.Hash(PASSWORD), 1'800'000'000);
    }
    engine::net::EmbeddedService::Options options;
    options.Executable = VANTOR_SERVICE_EXE;
    options.DataDir = dir;
    auto service = engine::net::EmbeddedService::Start(options);
    double rssStart = bench_support::ResidentMb(service->Pid());

    // The burst and as many bare hashes take turns, in alternating order, so that a change of
    // load on the machine weighs on both alike; the median of the rounds' ratios. The memory is
    // read after the last burst.
    int workers = service::UsableCores();
    std::vector<double> ratios, rates, bares;
    for (int round = 0; round < ROUNDS; ++round) {
        double bare = 0, logins = 0;
        if (round % 2 == 0) {
            bare = Argon2idRate(workers, LOGINS);
            logins = LoginRate(*service);
        } else {
            logins = LoginRate(*service);
            bare = Argon2idRate(workers, LOGINS);
        }
        if (logins <= 0) return 1;
        std::fprintf(stderr, "service_logins: round %d: %.0f logins/s, %.0f hashes/s\n", round + 1,
                     logins, bare);
        ratios.push_back(logins / bare);
        rates.push_back(logins);
        bares.push_back(bare);
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double rss = bench_support::ResidentMb(service->Pid());
    service->Stop();

    std::printf(
        "service-rss-after-login-load-mb: %.1f MB (target <= 150; %.1f MB before %d logins over "
        "%d connections, 5 s after)\n",
        rss, rssStart, LOGINS, CONNECTIONS);
    std::printf(
        "service-login-rate-vs-argon2id: %.3f x (target >= 0.9; median of 5 rounds, %.0f logins/s "
        "against %.0f argon2id hashes/s on %d threads)\n",
        Median(ratios), Median(rates), Median(bares), workers);
    return 0;
}
