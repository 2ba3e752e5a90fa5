#include "service/Passwords.h"

#include <argon2.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/crypto/Crypto.h"

namespace service {
namespace {

constexpr std::size_t SALT_BYTES = 16;
constexpr std::size_t HASH_BYTES = 32;

// Working memory for one hash, kept from one use to the next: fresh pages would cost more than
// the hash itself. A hash running on this thread takes its memory from here.
struct Slot {
    std::uint8_t* memory = nullptr;
    std::size_t size = 0;
};
thread_local Slot* t_slot = nullptr;

int Allocate(std::uint8_t** memory, std::size_t bytes) {
    if (t_slot) {
        if (t_slot->size < bytes) {
            std::free(t_slot->memory);
            t_slot->memory = static_cast<std::uint8_t*>(std::malloc(bytes));
            t_slot->size = t_slot->memory ? bytes : 0;
        }
        *memory = t_slot->memory;
    } else {
        *memory = static_cast<std::uint8_t*>(std::malloc(bytes));
    }
    return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

void Release(std::uint8_t* memory, std::size_t) {
    if (t_slot && memory == t_slot->memory) return;
    std::free(memory);
}

// Each hash takes MemoryKiB of memory; as many run at once as there are cores, so a burst of
// logins can't exhaust the machine's memory, and each borrows one of that many kept buffers.
class HashGate {
public:
    static HashGate& Instance() {
        static HashGate g(std::max(2u, std::thread::hardware_concurrency()));
        return g;
    }
    Slot* Enter() {
        std::unique_lock lock(_m);
        _cv.wait(lock, [&] { return !_free.empty(); });
        Slot* s = _free.back();
        _free.pop_back();
        return s;
    }
    void Leave(Slot* s) {
        {
            std::lock_guard lock(_m);
            _free.push_back(s);
        }
        _cv.notify_one();
    }

private:
    explicit HashGate(unsigned n) : _slots(n) {
        for (auto& s : _slots) _free.push_back(&s);
    }
    ~HashGate() {
        for (auto& s : _slots) std::free(s.memory);
    }
    std::mutex _m;
    std::condition_variable _cv;
    std::vector<Slot> _slots;
    std::vector<Slot*> _free;
};

// argon2id of `password` into `out` (its size is the hash length).
bool Run(const Argon2Params& p, std::string_view password, std::string_view salt,
         std::string& out) {
    std::string pwd(password);
    std::string s(salt);
    argon2_context ctx{};
    ctx.out = reinterpret_cast<std::uint8_t*>(out.data());
    ctx.outlen = std::uint32_t(out.size());
    ctx.pwd = reinterpret_cast<std::uint8_t*>(pwd.data());
    ctx.pwdlen = std::uint32_t(pwd.size());
    ctx.salt = reinterpret_cast<std::uint8_t*>(s.data());
    ctx.saltlen = std::uint32_t(s.size());
    ctx.t_cost = p.Iterations;
    ctx.m_cost = p.MemoryKiB;
    ctx.lanes = p.Parallelism;
    ctx.threads = p.Parallelism;
    ctx.version = ARGON2_VERSION_13;
    ctx.allocate_cbk = Allocate;
    ctx.free_cbk = Release;
    ctx.flags = ARGON2_FLAG_CLEAR_PASSWORD;
    Slot* slot = HashGate::Instance().Enter();
    t_slot = slot;
    int rc = argon2id_ctx(&ctx);
    t_slot = nullptr;
    HashGate::Instance().Leave(slot);
    return rc == ARGON2_OK;
}

std::string B64NoPad(std::string_view bytes) {
    std::string s = engine::crypto::Base64Encode(bytes);
    while (!s.empty() && s.back() == '=') s.pop_back();
    return s;
}

std::optional<std::string> FromB64NoPad(std::string_view text) {
    std::string s(text);
    while (s.size() % 4) s.push_back('=');
    return engine::crypto::Base64Decode(s);
}

bool Consume(std::string_view& s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) != prefix) return false;
    s.remove_prefix(prefix.size());
    return true;
}

bool Number(std::string_view& s, std::uint32_t& v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end == s.data()) return false;
    s.remove_prefix(std::size_t(end - s.data()));
    return true;
}

// The standard encoded form of a digest made with `p`.
std::string Encoded(const Argon2Params& p, std::string_view salt, std::string_view hash) {
    return "$argon2id$v=19$m=" + std::to_string(p.MemoryKiB) +
           ",t=" + std::to_string(p.Iterations) + ",p=" + std::to_string(p.Parallelism) + "$" +
           B64NoPad(salt) + "$" + B64NoPad(hash);
}

}  // namespace

Passwords::Passwords(Argon2Params params) : _params(params) {
    // Checking against this costs what a real check costs (same parameters, same lengths), yet
    // making it costs nothing: a random digest needs no hash, so none is spent at start, and
    // no password at all matches it.
    _dummy = Encoded(_params, engine::crypto::RandomBytes(SALT_BYTES),
                     engine::crypto::RandomBytes(HASH_BYTES));
}

std::string Passwords::Hash(std::string_view password) const {
    std::string salt = engine::crypto::RandomBytes(SALT_BYTES);
    std::string hash(HASH_BYTES, '\0');
    if (!Run(_params, password, salt, hash)) throw std::runtime_error("password hashing failed");
    return Encoded(_params, salt, hash);
}

bool Passwords::Verify(const std::string& encoded, std::string_view password) const {
    // The encoded form: $argon2id$v=19$m=M,t=T,p=P$salt$hash (Base64 without padding).
    std::string_view s = encoded;
    Argon2Params p;
    if (!Consume(s, "$argon2id$v=19$m=") || !Number(s, p.MemoryKiB) || !Consume(s, ",t=") ||
        !Number(s, p.Iterations) || !Consume(s, ",p=") || !Number(s, p.Parallelism) ||
        !Consume(s, "$"))
        return false;
    auto dollar = s.find('$');
    if (dollar == std::string_view::npos) return false;
    auto salt = FromB64NoPad(s.substr(0, dollar));
    auto expected = FromB64NoPad(s.substr(dollar + 1));
    // Bounds keep a damaged record from asking for absurd work.
    if (!salt || !expected || salt->size() < 8 || salt->size() > 64 || expected->size() < 16 ||
        expected->size() > 64 || p.MemoryKiB > (4u << 20) || p.Iterations < 1 ||
        p.Iterations > 64 || p.Parallelism < 1 || p.Parallelism > 64)
        return false;
    std::string actual(expected->size(), '\0');
    if (!Run(p, password, *salt, actual)) return false;
    return engine::crypto::ConstantTimeEquals(actual, *expected);
}

void Passwords::DummyVerify(std::string_view password) const {
    (void)Verify(_dummy, password);
}

}  // namespace service
