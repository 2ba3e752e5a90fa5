#pragma once
// A quick pass over texts in the plain form our writers give: strings of printable ASCII with no
// escape, integers of at most 18 digits, null, true, false, and arrays and objects of those a few
// levels deep, with spaces between. Every text it takes is JSON that the full parser reads to the
// same values; anything else (an escape, a byte outside printable ASCII, a fraction, deeper
// nesting, any fault) makes it give up, and the caller reads the text with the full parser, which
// also names the fault.
//
// The text is looked over once first, sixteen bytes at a time: it holds no excluded byte, and
// where its quotes are, so that finding a string's end takes no loop over its bytes.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::json::quick {

// The small steps below are taken for every token: inlined into their callers.
#define VANTOR_QUICK_INLINE inline __attribute__((always_inline))

enum class Kind : std::uint8_t { String, Integer, Null, True, False, Array, Object };

// A value read whole: a scalar, or an array or object checked and passed over.
struct Value {
    Kind Type = Kind::Null;
    std::string_view Text;    // String: the bytes between the quotes
    std::int64_t Number = 0;  // Integer
};

namespace detail {
// Each 64-byte block's quote bits into quotes[]; false when a block holds an excluded byte
// (see Cursor::LookOver). Sixteen bytes at a time, or 32 where the processor can.
using BlocksFn = bool (*)(const char* text, std::size_t blocks, std::uint64_t* quotes);

inline bool LookOverNarrow(const char* text, std::size_t blocks, std::uint64_t* quotes) {
    unsigned excluded = 0;
    for (std::size_t w = 0; w < blocks; ++w) {
        const char* block = text + w * 64;
        std::uint64_t bits = 0;
#if defined(__SSE2__)
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
            // Signed bytes: below 0x20 takes in every byte from 0x80 as well.
            const __m128i bad = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)),
                                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
            excluded |= unsigned(_mm_movemask_epi8(bad));
            bits |=
                std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')))))
                << (16 * k);
        }
#else
        for (int i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(block[i]);
            excluded |= unsigned(c < 0x20 || c >= 0x7F || c == '\\');
            bits |= std::uint64_t(c == '"') << i;
        }
#endif
        quotes[w] = bits;
    }
    return excluded == 0;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) inline bool LookOverWide(const char* text, std::size_t blocks,
                                                         std::uint64_t* quotes) {
    unsigned excluded = 0;
    for (std::size_t w = 0; w < blocks; ++w) {
        const char* block = text + w * 64;
        std::uint64_t bits = 0;
        for (int k = 0; k < 2; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * k));
            const __m256i bad =
                _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v),
                                _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F)),
                                                _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\'))));
            excluded |= unsigned(_mm256_movemask_epi8(bad));
            bits |= std::uint64_t(
                        unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('"')))))
                    << (32 * k);
        }
        quotes[w] = bits;
    }
    return excluded == 0;
}
#endif

// The widest form this processor runs, chosen once.
inline BlocksFn LookOverBlocks() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const BlocksFn chosen = __builtin_cpu_supports("avx2") ? LookOverWide : LookOverNarrow;
    return chosen;
#else
    return LookOverNarrow;
#endif
}
}  // namespace detail

// Reads values one after another; every call gives false on a text outside the quick form.
class Cursor {
public:
    // Longer texts are left to the full parser.
    static constexpr std::size_t kMaxText = std::size_t(1) << 16;

    explicit Cursor(std::string_view text)
        : _begin(text.data()), _p(text.data()), _end(text.data() + text.size()) {
        _usable = text.size() <= kMaxText && LookOver(text);
    }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // False for a text the quick pass does not take at all.
    bool Usable() const { return _usable; }

    // Nothing but whitespace left.
    VANTOR_QUICK_INLINE bool AtEnd() {
        SkipSpace();
        return _p == _end;
    }
    // The next byte after whitespace, not taken; 0 at the end.
    VANTOR_QUICK_INLINE char Peek() {
        SkipSpace();
        return _p == _end ? '\0' : *_p;
    }

    // Any value in the quick form; an array or object is checked and passed over.
    bool Read(Value& v) {
        switch (Peek()) {
            case '"':
                v.Type = Kind::String;
                return String(v.Text);
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                v.Type = Kind::Integer;
                return Integer(v.Number);
            case 'n':
                v.Type = Kind::Null;
                return Word("null");
            case 't':
                v.Type = Kind::True;
                return Word("true");
            case 'f':
                v.Type = Kind::False;
                return Word("false");
            case '[':
                v.Type = Kind::Array;
                return Items([](Cursor& c) {
                    Value item;
                    return c.Read(item);
                });
            case '{':
                v.Type = Kind::Object;
                return Members([](std::string_view, Cursor& c) {
                    Value member;
                    return c.Read(member);
                });
            default:
                return false;
        }
    }

    // Calls f(*this) for each item of the array at the cursor; f reads the item (and gives
    // false to give up).
    template <class F>
    bool Items(F&& f) {
        if (!Take('[') || !Enter()) return false;
        if (Peek() == ']') return ++_p, Leave();
        do {
            if (!f(*this)) return false;
        } while (Take(','));
        return Take(']') && Leave();
    }
    // Calls f(text) for each item of an array of strings with nothing between its tokens (as
    // written); false for any other array, or when f gives false.
    // The cursor stays where it was on false.
    template <class F>
    bool StringItems(F&& f) {
        SkipSpace();
        const char* p = _p;
        if (p == _end || *p++ != '[') return false;
        if (p != _end && *p == ']') return _p = p + 1, true;
        for (;;) {
            if (p == _end || *p != '"') return false;
            const char* close = NextQuote(p + 1);
            if (!close || !f(std::string_view(p + 1, std::size_t(close - p - 1)))) return false;
            p = close + 1;
            if (p == _end) return false;
            if (*p == ']') return _p = p + 1, true;
            if (*p++ != ',') return false;
        }
    }
    // Calls f(name, *this) for each member of the object at the cursor; f reads the value.
    template <class F>
    bool Members(F&& f) {
        return Members([](std::size_t) { return std::string_view(); }, f);
    }
    // The same where expected(i) names the member likely i-th (empty for none): a name that
    // is the one expected is taken whole, not looked through for the end of the string.
    template <class Expected, class F>
    bool Members(Expected&& expected, F&& f) {
        if (!Take('{') || !Enter()) return false;
        if (Peek() == '}') return ++_p, Leave();
        std::size_t i = 0;
        do {
            std::string_view name = expected(i++);
            if (!(TakeName(name) || String(name)) || !Take(':') || !f(name, *this)) return false;
        } while (Take(','));
        return Take('}') && Leave();
    }

private:
    static constexpr int kMaxDepth = 8;

    VANTOR_QUICK_INLINE void SkipSpace() {
        const char* p = _p;
        while (p != _end && *p == ' ') ++p;  // other whitespace never gets this far
        _p = p;
    }
    VANTOR_QUICK_INLINE bool Take(char c) {
        SkipSpace();
        if (_p == _end || *_p != c) return false;
        ++_p;
        return true;
    }
    VANTOR_QUICK_INLINE bool Enter() { return ++_depth <= kMaxDepth; }
    VANTOR_QUICK_INLINE bool Leave() {
        --_depth;
        return true;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Fills _quotes (bit i of word i / 64 for a quote at byte i); false when any byte is a
    // backslash, a control byte (tabs and line ends too) or not ASCII, or 0x7F.
    bool LookOver(std::string_view text) {
        const std::size_t n = text.size();
        _words = n / 64 + 1;
        // The whole blocks, then the last, short one with spaces after the text.
        bool plain = detail::LookOverBlocks()(text.data(), n / 64, _quotes);
        char last[64];
        std::memset(last, ' ', 64);
        std::memcpy(last, text.data() + n / 64 * 64, n % 64);
        return detail::LookOverBlocks()(last, 1, _quotes + n / 64) && plain;
    }

public:
    // A string at the cursor: its bytes between the quotes (the next quote ends it: the text has
    // no escape).
    VANTOR_QUICK_INLINE bool String(std::string_view& out) {
        if (!Take('"')) return false;
        const char* close = NextQuote(_p);
        if (!close) return false;
        out = std::string_view(_p, std::size_t(close - _p));
        _p = close + 1;
        return true;
    }
    // The first quote at or after `from`; null when there is none.
    VANTOR_QUICK_INLINE const char* NextQuote(const char* from) const {
        const std::size_t at = std::size_t(from - _begin);
        std::size_t w = at / 64;
        std::uint64_t bits = _quotes[w] & (~std::uint64_t(0) << (at % 64));
        while (!bits) {
            if (++w == _words) return nullptr;
            bits = _quotes[w];
        }
        return _begin + w * 64 + std::size_t(std::countr_zero(bits));
    }
    // `name` (plain, not empty) quoted at the cursor, taken whole.
    VANTOR_QUICK_INLINE bool TakeName(std::string_view name) {
        SkipSpace();
        const std::size_t n = name.size();
        if (n == 0 || std::size_t(_end - _p) < n + 2 || _p[0] != '"' || _p[n + 1] != '"')
            return false;
        // Short names (all of a record's): compared as two overlapping words or bytes.
        const char* a = _p + 1;
        const char* b = name.data();
        if (n >= 8 && n <= 16) {
            std::uint64_t a1, a2, b1, b2;
            std::memcpy(&a1, a, 8), std::memcpy(&a2, a + n - 8, 8);
            std::memcpy(&b1, b, 8), std::memcpy(&b2, b + n - 8, 8);
            if (((a1 ^ b1) | (a2 ^ b2)) != 0) return false;
        } else if (std::memcmp(a, b, n) != 0) {
            return false;
        }
        _p += n + 2;
        return true;
    }
    // An integer at the cursor (after whitespace).
    VANTOR_QUICK_INLINE bool Integer(std::int64_t& out) {
        SkipSpace();
        if (_p == _end) return false;
        const char* p = _p;
        const bool negative = *p == '-';
        if (negative) ++p;
        const char* digits = p;
        std::int64_t n = 0;
        while (p != _end && IsDigit(*p) && p - digits < 18) n = n * 10 + (*p++ - '0');
        // No digits, more than 18 (which always fit), a leading zero, or "-0": the full parser's.
        const std::ptrdiff_t count = p - digits;
        if (count == 0 || (p != _end && IsDigit(*p)) || (count > 1 && *digits == '0') ||
            (negative && n == 0))
            return false;
        out = negative ? -n : n;
        _p = p;
        return true;
    }

private:
    VANTOR_QUICK_INLINE bool Word(std::string_view word) {
        if (std::size_t(_end - _p) < word.size() || std::memcmp(_p, word.data(), word.size()))
            return false;
        _p += word.size();
        return true;
    }
    const char* _begin;
    const char* _p;
    const char* _end;
    int _depth = 0;
    bool _usable = false;
    std::size_t _words = 0;
    std::uint64_t _quotes[kMaxText / 64 + 1];
};

#undef VANTOR_QUICK_INLINE

}  // namespace engine::json::quick
