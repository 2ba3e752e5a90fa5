#pragma once
// Password hashes: argon2id in its encoded form ($argon2id$v=19$m=...,t=...,p=...$salt$hash).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace service {

struct Argon2Params {
    // 19 MiB, 2 passes, one lane: the commonly recommended minimum for argon2id, about 20-30 ms
    // on one core here, so a login stays quick while a guessing attacker pays for every try.
    std::uint32_t MemoryKiB = 19 * 1024;
    std::uint32_t Iterations = 2;
    std::uint32_t Parallelism = 1;
};

// Hashes run on a few workers of their own, not on the threads that answer requests: each holds
// MemoryKiB while it works, so the workers bound the memory however many logins arrive at once.
struct HashPoolSettings {
    int Workers = 0;  // 0: one per core this process may run on
    // A hash that no worker has started within this long is given up (ApiError 503).
    double QueueSeconds = 10;
    // A worker with nothing to do for this long ends and gives its memory back.
    double IdleSeconds = 2;
};

// What the pool has done, for the service's metrics.
struct HashPoolFigures {
    int Workers = 0;  // the most that run at once
    int Running = 0;  // workers alive now (each holding its memory)
    int Queued = 0;   // hashes waiting for a worker
    std::uint64_t Hashes = 0;
    std::uint64_t TimedOut = 0;  // given up in the queue
    double WaitSeconds = 0;      // summed over every hash, queue time only
};

// The cores this process may run on (its CPU affinity), at least one.
int UsableCores();

class Passwords {
public:
    explicit Passwords(Argon2Params params = {}, HashPoolSettings pool = {});
    ~Passwords();
    Passwords(const Passwords&) = delete;
    Passwords& operator=(const Passwords&) = delete;
    const Argon2Params& Params() const { return _params; }

    // A fresh random salt each time. Throws std::runtime_error if hashing fails, and
    // ApiError 503 when no worker was free within the queue's deadline.
    std::string Hash(std::string_view password) const;
    // False for a wrong password and for a hash that is not argon2id; ApiError 503 as Hash.
    bool Verify(const std::string& encoded, std::string_view password) const;
    // Spends the same work as a Verify, for look-ups that found nobody (so timing tells nothing).
    void DummyVerify(std::string_view password) const;
    // What DummyVerify checks against: a well-formed digest with our parameters.
    const std::string& UnknownPlayerHash() const { return _dummy; }

    HashPoolFigures Figures() const;

    class Pool;

private:
    Argon2Params _params;
    std::string _dummy;
    std::unique_ptr<Pool> _pool;
};

}  // namespace service
