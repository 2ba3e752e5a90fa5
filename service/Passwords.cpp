#include "service/Passwords.h"

#include <argon2.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/crypto/Crypto.h"
#include "service/Json.h"

namespace service {
namespace {

constexpr std::size_t SALT_BYTES = 16;
constexpr std::size_t HASH_BYTES = 32;

// A worker's working memory, mapped straight from the system: kept from one hash to the next
// (fresh pages would cost more than the hash itself) and unmapped when the worker ends, so it
// never lingers in the allocator's heap.
struct Buffer {
    void* memory = nullptr;
    std::size_t size = 0;
    ~Buffer() { Unmap(); }
    void Unmap() {
        if (memory) ::munmap(memory, size);
        memory = nullptr;
        size = 0;
    }
    std::uint8_t* Take(std::size_t bytes) {
        if (size < bytes) {
            Unmap();
            void* m =
                ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED) return nullptr;
            memory = m;
            size = bytes;
        }
        return static_cast<std::uint8_t*>(memory);
    }
};
thread_local Buffer* t_buffer = nullptr;

int Allocate(std::uint8_t** memory, std::size_t bytes) {
    *memory = t_buffer ? t_buffer->Take(bytes) : static_cast<std::uint8_t*>(std::malloc(bytes));
    return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

void Release(std::uint8_t* memory, std::size_t) {
    if (t_buffer && memory == t_buffer->memory) return;
    std::free(memory);
}

// argon2id of `password` into `out` (its size is the hash length), on the calling thread.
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
    return argon2id_ctx(&ctx) == ARGON2_OK;
}

}  // namespace

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Workers start when hashes wait and none is free, up to the limit, and end after a quiet
// spell; a caller waits for its hash in the queue until a deadline.
class Passwords::Pool {
public:
    explicit Pool(HashPoolSettings s)
        : _limit(s.Workers > 0 ? s.Workers : UsableCores()),
          _queueFor(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(std::max(0.001, s.QueueSeconds)))),
          _idleFor(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(std::max(0.0, s.IdleSeconds)))) {}

    ~Pool() {
        std::unique_lock lock(_m);
        _stopping = true;
        _work.notify_all();
        _gone.wait(lock, [&] { return _running == 0; });
    }

    // Runs `job` on a worker; false when none started it before the deadline.
    bool Run(const std::function<void()>& job) {
        Job j;
        j.run = &job;
        auto queued = Clock::now();
        std::unique_lock lock(_m);
        _queue.push_back(&j);
        // Idle workers not yet woken take the jobs ahead of this one first.
        if (int(_queue.size()) > _idle && _running < _limit) {
            ++_running;
            try {
                std::thread([this] { Work(); }).detach();
            } catch (const std::system_error&) {
                // No thread to be had: the job waits for a running worker, or its deadline.
                --_running;
            }
        } else {
            _work.notify_one();
        }
        if (!j.done.wait_until(lock, queued + _queueFor, [&] { return j.started; })) {
            _queue.erase(std::find(_queue.begin(), _queue.end(), &j));
            ++_timedOut;
            return false;
        }
        _waited += Clock::now() - queued;
        j.done.wait(lock, [&] { return j.finished; });
        return true;
    }

    HashPoolFigures Figures() {
        std::lock_guard lock(_m);
        HashPoolFigures f;
        f.Workers = _limit;
        f.Running = _running;
        f.Queued = int(_queue.size());
        f.Hashes = _hashes;
        f.TimedOut = _timedOut;
        f.WaitSeconds = std::chrono::duration<double>(_waited).count();
        return f;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        const std::function<void()>* run = nullptr;
        bool started = false;
        bool finished = false;
        std::condition_variable done;
    };

    void Work() {
        Buffer buffer;
        t_buffer = &buffer;
        std::unique_lock lock(_m);
        while (!_stopping) {
            if (_queue.empty()) {
                ++_idle;
                bool woken =
                    _work.wait_for(lock, _idleFor, [&] { return _stopping || !_queue.empty(); });
                --_idle;
                if (!woken) break;
                continue;
            }
            Job* j = _queue.front();
            _queue.pop_front();
            j->started = true;
            lock.unlock();
            (*j->run)();
            lock.lock();
            ++_hashes;
            j->finished = true;
            j->done.notify_one();
        }
        t_buffer = nullptr;
        buffer.Unmap();
        // The last touch of the pool: its destructor waits for this under the lock.
        --_running;
        _gone.notify_all();
    }

    const int _limit;
    const Clock::duration _queueFor;
    const Clock::duration _idleFor;
    std::mutex _m;
    std::condition_variable _work;
    std::condition_variable _gone;
    std::deque<Job*> _queue;
    int _running = 0;
    int _idle = 0;
    bool _stopping = false;
    std::uint64_t _hashes = 0;
    std::uint64_t _timedOut = 0;
    Clock::duration _waited{};
};

namespace {

// argon2id on one of the pool's workers; ApiError 503 when none was free in time.
bool RunPooled(Passwords::Pool& pool, const Argon2Params& p, std::string_view password,
               std::string_view salt, std::string& out) {
    bool ok = false;
    if (!pool.Run([&] { ok = Run(p, password, salt, out); }))
        throw ApiError{503, "no password worker free"};
    return ok;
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

Passwords::Passwords(Argon2Params params, HashPoolSettings pool)
    : _params(params), _pool(std::make_unique<Pool>(pool)) {
    // Checking against this costs what a real check costs (same parameters, same lengths), yet
    // making it costs nothing: a random digest needs no hash, so none is spent at start, and
    // no password at all matches it.
    _dummy = Encoded(_params, engine::crypto::RandomBytes(SALT_BYTES),
                     engine::crypto::RandomBytes(HASH_BYTES));
}

std::string Passwords::Hash(std::string_view password) const {
    std::string salt = engine::crypto::RandomBytes(SALT_BYTES);
    std::string hash(HASH_BYTES, '\0');
    if (!RunPooled(*_pool, _params, password, salt, hash))
        throw std::runtime_error("password hashing failed");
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
    if (!RunPooled(*_pool, p, password, *salt, actual)) return false;
    return engine::crypto::ConstantTimeEquals(actual, *expected);
}

void Passwords::DummyVerify(std::string_view password) const {
    (void)Verify(_dummy, password);
}

Passwords::~Passwords() = default;

HashPoolFigures Passwords::Figures() const {
    return _pool->Figures();
}

}  // namespace service
