#pragma once
// Byte-level pieces both JSON writers share: which bytes a JSON string must escape, a quick test
// for text that needs none, short copies without a library call, and one byte's escape.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace engine::json_bytes {

// Bytes that need an escape in a JSON string: control characters, quote and backslash.
inline constexpr std::array<bool, 256> NEEDS_ESCAPE = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[std::size_t(c)] = true;
    t['"'] = t['\\'] = true;
    return t;
}();

// Any byte of `v` <= 0x1F, '"' or '\\' (word-at-a-time byte tests).
constexpr bool WordNeedsEscape(std::uint64_t v) {
    constexpr std::uint64_t ones = ~std::uint64_t(0) / 255, highs = ones * 0x80;
    auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below = (v - ones * 0x20) & ~v & highs;
    return (below | hasZero(v ^ (ones * '"')) | hasZero(v ^ (ones * '\\'))) != 0;
}

inline std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// True when no byte of `text` needs an escape. Short texts are read as two overlapping words, so
// no byte outside the text is touched.
inline bool AllPlain(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            if (WordNeedsEscape(Load8(p + i))) return false;
        return i == n || !WordNeedsEscape(Load8(p + n - 8));
    }
    if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return !WordNeedsEscape((std::uint64_t(a) << 32) | b);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (NEEDS_ESCAPE[static_cast<unsigned char>(p[i])]) return false;
    return true;
}

// True when no byte of any of the names needs an escape (decided when compiling, for tables).
template <class Names>
constexpr bool AllNamesPlain(const Names& names) {
    for (std::string_view name : names)
        for (char c : name)
            if (NEEDS_ESCAPE[static_cast<unsigned char>(c)]) return false;
    return true;
}

// Copies `n` bytes; short runs (most keys and values) without a library call. (GCC sees the
// word loads reached with short names from a table and warns; they run only for n >= 8.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
inline void Copy(char* dst, const char* src, std::size_t n) {
    if (n > 16) {
        std::memcpy(dst, src, n);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + n - 8, 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + n - 4, 4);
        std::memcpy(dst, &a, 4);
        std::memcpy(dst + n - 4, &b, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
}
#pragma GCC diagnostic pop

// The escape of one byte that needs one; writes to `out` and returns the length (2 or 6).
std::size_t Escape(unsigned char c, char* out);

// `text` with every byte that needs one escaped, without quotes; returns the end. `out` has room
// for six bytes per input byte.
char* WriteEscaped(char* out, std::string_view text);

}  // namespace engine::json_bytes
