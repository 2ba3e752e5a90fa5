#pragma once
// The service's figures in the Prometheus text format: requests by web function and status,
// latency histograms by function, and what the parts report when scraped (connections, limits,
// storage pool, password-hash queue, mail, database errors).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "service/HttpsServer.h"
#include "service/Passwords.h"

namespace service {

// Sampled from the parts at each scrape.
struct MetricsSample {
    HttpFigures Http;
    HashPoolFigures Hashes;
    bool HasPool = false;  // a storage with a connection pool (PostgreSQL)
    int PoolSize = 0;
    int PoolInUse = 0;
    std::uint64_t PoolWaits = 0;
    std::uint64_t MailsQueued = 0;
    std::uint64_t MailsSent = 0;
    std::uint64_t MailsFailed = 0;
};

class Metrics {
public:
    // Counted lock-free from every serving thread. `function` is a known web function's name,
    // "health", "metrics", or anything else (counted as "other").
    void Request(std::string_view function, int status, double seconds);
    // A storage or other internal failure behind an answer (500, or 503 from the health check).
    void DatabaseError() { _databaseErrors.fetch_add(1, std::memory_order_relaxed); }

    std::string Render(const MetricsSample& sample) const;

    // Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 12> BUCKETS = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                       0.1,   0.25,   0.5,   1,    2.5,   10};
    static constexpr int MAX_FUNCTIONS = 48;
    static constexpr int MAX_STATUS = 600;

private:
    struct PerFunction {
        std::string name;
        std::array<std::atomic<std::uint64_t>, MAX_STATUS> byStatus{};
        std::array<std::atomic<std::uint64_t>, BUCKETS.size() + 1> buckets{};
        std::atomic<std::uint64_t> micros{0};
    };
    PerFunction& Slot(std::string_view function);

    std::array<std::unique_ptr<PerFunction>, MAX_FUNCTIONS> _functions;
    std::atomic<int> _used{0};
    std::mutex _adding;
    std::atomic<std::uint64_t> _databaseErrors{0};
};

}  // namespace service
