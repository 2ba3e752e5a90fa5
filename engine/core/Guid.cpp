#include "engine/core/Guid.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"

namespace engine {
namespace {
// Each byte's hexadecimal digit value, -1 for a byte that is none.
constexpr std::array<std::int8_t, 256> HEX = [] {
    std::array<std::int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int c = '0'; c <= '9'; ++c) t[std::size_t(c)] = std::int8_t(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[std::size_t(c)] = std::int8_t(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[std::size_t(c)] = std::int8_t(c - 'A' + 10);
    return t;
}();

int HexValue(char c) {
    return HEX[std::uint8_t(c)];
}

// Where each byte's two digits start in the grouped form (8-4-4-4-12).
constexpr std::array<std::uint8_t, 16> GROUPED_AT = {0,  2,  4,  6,  9,  11, 14, 16,
                                                     19, 21, 24, 26, 28, 30, 32, 34};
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
    int bad = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        std::size_t pos = grouped ? GROUPED_AT[i] : i * 2;
        int hi = HexValue(text[pos]), lo = HexValue(text[pos + 1]);
        bad |= hi | lo;  // negative once any digit is none
        b[i] = std::uint8_t(hi * 16 + lo);
    }
    if (bad < 0) return std::nullopt;
    return Guid(b);
}

Guid Guid::Parse(std::string_view text) {
    if (auto g = TryParse(text)) return *g;
    throw std::invalid_argument("'" + Escaped(text.substr(0, 64)) + "' is not a GUID");
}

// Each byte's two lower-case digits.
constexpr std::array<char, 512> BYTE_DIGITS = [] {
    std::array<char, 512> t{};
    constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < 256; ++i)
        t[std::size_t(2 * i)] = digits[i >> 4], t[std::size_t(2 * i + 1)] = digits[i & 15];
    return t;
}();

void Guid::WriteTo(char* out) const {
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
        std::memcpy(out, &BYTE_DIGITS[2 * std::size_t(_bytes[i])], 2);
        out += 2;
    }
}

std::string Guid::ToString() const {
    std::string s(36, '\0');
    WriteTo(s.data());
    return s;
}

}  // namespace engine
