#include "engine/core/Guid.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"

namespace engine {
namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

namespace {
// Bumped in a forked child, so that parent and child never hand out the same buffered bytes.
std::atomic<unsigned> g_forkGeneration{0};

// Secure random bytes fetched a batch at a time: one call to the system's generator costs about as
// much as a whole record, and identifiers are made for every request.
struct RandomPool {
    std::string bytes;
    std::size_t used = 0;
    unsigned generation = ~0u;

    void Take(std::uint8_t* out, std::size_t n) {
        static std::once_flag registered;
        std::call_once(registered, [] {
            pthread_atfork(nullptr, nullptr, [] { g_forkGeneration.fetch_add(1); });
        });
        const unsigned now = g_forkGeneration.load(std::memory_order_relaxed);
        if (generation != now || used + n > bytes.size()) {
            bytes = crypto::RandomBytes(4096);
            used = 0;
            generation = now;
        }
        std::memcpy(out, bytes.data() + used, n);
        std::memset(bytes.data() + used, 0, n);  // handed out once
        used += n;
    }
};
}  // namespace

Guid Guid::NewGuid() {
    thread_local RandomPool pool;
    std::array<std::uint8_t, 16> b;
    pool.Take(b.data(), b.size());
    b[6] = std::uint8_t((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = std::uint8_t((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Guid(b);
}

std::optional<Guid> Guid::TryParse(std::string_view text) {
    if (text.size() == 38 && ((text.front() == '{' && text.back() == '}') ||
                              (text.front() == '(' && text.back() == ')')))
        text = text.substr(1, 36);
    bool grouped = text.size() == 36;
    if (!grouped && text.size() != 32) return std::nullopt;
    if (grouped && (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-'))
        return std::nullopt;
    std::array<std::uint8_t, 16> b{};
    std::size_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        if (grouped && (pos == 8 || pos == 13 || pos == 18 || pos == 23)) ++pos;
        int hi = HexValue(text[pos]), lo = HexValue(text[pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        b[i] = std::uint8_t(hi * 16 + lo);
        pos += 2;
    }
    return Guid(b);
}

Guid Guid::Parse(std::string_view text) {
    if (auto g = TryParse(text)) return *g;
    throw std::invalid_argument("'" + Escaped(text.substr(0, 64)) + "' is not a GUID");
}

void Guid::WriteTo(char* out) const {
    static constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
        *out++ = digits[_bytes[i] >> 4];
        *out++ = digits[_bytes[i] & 15];
    }
}

std::string Guid::ToString() const {
    std::string s(36, '\0');
    WriteTo(s.data());
    return s;
}

}  // namespace engine
