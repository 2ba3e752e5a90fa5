#pragma once
// Name tables for enumerations whose member names are data (JSON, files, logs): an enumeration
// takes part by specialising EnumInfo with its type name and its member names in value order
// (members numbered 0, 1, 2, ...); the look-ups below then work on it, and the JSON writer and
// reader write and read it by name.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// Specialised per enumeration with:
//   static constexpr std::string_view TypeName;     // as error messages name it
//   static constexpr std::string_view NameList[];   // member names in value order
//   static constexpr std::size_t Count;             // std::size(NameList)
template <class E>
struct EnumInfo;

// True for the enumerations that have a name table.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumInfo<E>::Count;
};

template <NamedEnum E>
constexpr std::size_t Count() {
    return EnumInfo<E>::Count;
}

// The member name of a value; empty for a value without one.
template <NamedEnum E>
constexpr std::string_view NameOf(E value) {
    const auto i = static_cast<std::int64_t>(value);
    if (i < 0 || i >= static_cast<std::int64_t>(EnumInfo<E>::Count)) return {};
    return EnumInfo<E>::NameList[i];
}

// The member name, or the decimal number for a value without one (as the wire writes it).
template <NamedEnum E>
std::string ToString(E value) {
    std::string_view name = NameOf(value);
    if (!name.empty()) return std::string(name);
    return std::to_string(static_cast<std::int64_t>(value));
}

namespace detail {

// A name's bytes as two words and its length, which together identify a name of at most 16
// bytes exactly: the first and last eight bytes (overlapping when shorter), or four and four.
struct NameKey {
    std::uint64_t First = 0, Last = 0;
    std::size_t Size = 0;
    friend constexpr bool operator==(const NameKey&, const NameKey&) = default;
};

// Little-endian word of `n` bytes at `p`.
constexpr std::uint64_t LoadWord(const char* p, std::size_t n) {
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        std::uint64_t v = 0;
        if (n == 8)
            __builtin_memcpy(&v, p, 8);
        else
            __builtin_memcpy(&v, p, 4);
        return v;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
    return v;
}

constexpr NameKey KeyOf(std::string_view text) {
    const std::size_t n = text.size();
    const char* p = text.data();
    if (n >= 8) return {LoadWord(p, 8), LoadWord(p + n - 8, 8), n};
    if (n >= 4) return {LoadWord(p, 4), LoadWord(p + n - 4, 4), n};
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
    return {v, 0, n};
}

// One multiply: the table's slot comes from the top bits.
constexpr std::uint64_t HashOf(const NameKey& k) {
    return (k.First ^ (k.Last >> 5) ^ (std::uint64_t(k.Size) << 58)) * 0x9E3779B97F4A7C15ull;
}

// Open addressing over the member names, at most half full, built at compile time: a look-up
// reads the text as two words, and a slot's name of at most 16 bytes is compared as those words.
template <class E>
struct NameTable {
    static constexpr std::size_t Size = std::bit_ceil(std::size_t(EnumInfo<E>::Count) * 2 + 2);
    static constexpr int Shift = 64 - std::countr_zero(Size);
    struct Slot {
        NameKey Key;
        std::int32_t Index = -1;
    };
    std::array<Slot, Size> slots{};

    constexpr NameTable() {
        for (std::size_t i = 0; i < EnumInfo<E>::Count; ++i) {
            const NameKey key = KeyOf(EnumInfo<E>::NameList[i]);
            std::size_t at = std::size_t(HashOf(key) >> Shift);
            while (slots[at].Index >= 0) at = (at + 1) & (Size - 1);
            slots[at] = {key, std::int32_t(i)};
        }
    }

    constexpr std::int32_t Find(std::string_view text) const {
        const NameKey key = KeyOf(text);
        for (std::size_t at = std::size_t(HashOf(key) >> Shift);; at = (at + 1) & (Size - 1)) {
            const Slot& s = slots[at];
            if (s.Index < 0) return -1;
            if (s.Key == key && (key.Size <= 16 || EnumInfo<E>::NameList[s.Index] == text))
                return s.Index;
        }
    }
};

template <class E>
inline constexpr NameTable<E> NAME_TABLE{};

}  // namespace detail

// The value of an exact, case-sensitive member name; -1 for a text that names none.
template <NamedEnum E>
constexpr std::int32_t NameIndex(std::string_view text) {
    return detail::NAME_TABLE<E>.Find(text);
}

// Exact, case-sensitive member name, or a decimal member number; none otherwise.
template <NamedEnum E>
constexpr std::optional<E> TryParse(std::string_view text) {
    if (std::int32_t i = detail::NAME_TABLE<E>.Find(text); i >= 0) return static_cast<E>(i);
    if (!text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == text.npos) {
        std::uint64_t n = 0;
        for (char c : text) n = n * 10 + std::uint64_t(c - '0');
        if (n < EnumInfo<E>::Count) return static_cast<E>(n);
    }
    return std::nullopt;
}

// As TryParse, but a text that names no member is an invalid-argument error.
template <NamedEnum E>
E Parse(std::string_view text) {
    if (auto v = TryParse<E>(text)) return *v;
    throw std::invalid_argument("'" + std::string(text) + "' is not a member of " +
                                std::string(EnumInfo<E>::TypeName));
}

// Absent text (a null string) is an invalid-argument error too.
template <NamedEnum E>
E Parse(const char* text) {
    if (!text)
        throw std::invalid_argument("no text given for " + std::string(EnumInfo<E>::TypeName));
    return Parse<E>(std::string_view(text));
}

// Every member in value order.
template <NamedEnum E>
std::vector<E> GetValues() {
    std::vector<E> values;
    values.reserve(EnumInfo<E>::Count);
    for (std::size_t i = 0; i < EnumInfo<E>::Count; ++i) values.push_back(static_cast<E>(i));
    return values;
}

}  // namespace engine
