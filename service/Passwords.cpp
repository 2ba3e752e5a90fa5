#include "service/Passwords.h"

#include <argon2.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/crypto/Crypto.h"

namespace service {
namespace {

constexpr std::size_t SALT_BYTES = 16;
constexpr std::size_t HASH_BYTES = 32;

// Each hash takes MemoryKiB of memory; bound how many run at once so a burst of logins can't
// exhaust the machine's memory.
class HashGate {
public:
    static HashGate& Instance() {
        static HashGate g(std::max(2u, std::thread::hardware_concurrency()));
        return g;
    }
    void Enter() {
        std::unique_lock lock(_m);
        _cv.wait(lock, [&] { return _free > 0; });
        --_free;
    }
    void Leave() {
        {
            std::lock_guard lock(_m);
            ++_free;
        }
        _cv.notify_one();
    }

private:
    explicit HashGate(unsigned n) : _free(n) {}
    std::mutex _m;
    std::condition_variable _cv;
    unsigned _free;
};

struct GateGuard {
    GateGuard() { HashGate::Instance().Enter(); }
    ~GateGuard() { HashGate::Instance().Leave(); }
};

}  // namespace

Passwords::Passwords(Argon2Params params) : _params(params) { _dummy = Hash("not a password of anyone"); }

std::string Passwords::Hash(std::string_view password) const {
    std::string salt = engine::crypto::RandomBytes(SALT_BYTES);
    std::size_t len = argon2_encodedlen(_params.Iterations, _params.MemoryKiB, _params.Parallelism,
                                        SALT_BYTES, HASH_BYTES, Argon2_id);
    std::string encoded(len, '\0');
    GateGuard gate;
    int rc = argon2id_hash_encoded(_params.Iterations, _params.MemoryKiB, _params.Parallelism, password.data(),
                                   password.size(), salt.data(), salt.size(), HASH_BYTES, encoded.data(), len);
    if (rc != ARGON2_OK) throw std::runtime_error(std::string("password hashing failed: ") + argon2_error_message(rc));
    encoded.resize(encoded.find('\0') == std::string::npos ? encoded.size() : encoded.find('\0'));
    return encoded;
}

bool Passwords::Verify(const std::string& encoded, std::string_view password) const {
    if (encoded.rfind("$argon2id$", 0) != 0) return false;
    GateGuard gate;
    return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

void Passwords::DummyVerify(std::string_view password) const { (void)Verify(_dummy, password); }

}  // namespace service
