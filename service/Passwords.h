#pragma once
// Password hashes: argon2id in its encoded form ($argon2id$v=19$m=...,t=...,p=...$salt$hash).
#include <cstdint>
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

class Passwords {
public:
    explicit Passwords(Argon2Params params = {});
    const Argon2Params& Params() const { return _params; }

    // A fresh random salt each time. Throws std::runtime_error if hashing fails.
    std::string Hash(std::string_view password) const;
    // False for a wrong password and for a hash that is not argon2id.
    bool Verify(const std::string& encoded, std::string_view password) const;
    // Spends the same work as a Verify, for look-ups that found nobody (so timing tells nothing).
    void DummyVerify(std::string_view password) const;
    // What DummyVerify checks against: a well-formed digest with our parameters.
    const std::string& UnknownPlayerHash() const { return _dummy; }

private:
    Argon2Params _params;
    std::string _dummy;
};

}  // namespace service
