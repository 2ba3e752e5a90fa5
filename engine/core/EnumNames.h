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

constexpr std::uint32_t NameHash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (char c : text) h = (h ^ std::uint8_t(c)) * 16777619u;
    return h;
}

// Open addressing over the member names, at most half full, built at compile time: a look-up
// hashes the text once and compares about one name.
template <class E>
struct NameTable {
    static constexpr std::size_t Size = std::bit_ceil(std::size_t(EnumInfo<E>::Count) * 2 + 2);
    std::array<std::int32_t, Size> slots{};

    constexpr NameTable() {
        for (auto& s : slots) s = -1;
        for (std::size_t i = 0; i < EnumInfo<E>::Count; ++i) {
            std::size_t at = NameHash(EnumInfo<E>::NameList[i]) & (Size - 1);
            while (slots[at] >= 0) at = (at + 1) & (Size - 1);
            slots[at] = std::int32_t(i);
        }
    }

    constexpr std::int32_t Find(std::string_view text) const {
        for (std::size_t at = NameHash(text) & (Size - 1);; at = (at + 1) & (Size - 1)) {
            std::int32_t i = slots[at];
            if (i < 0) return -1;
            if (EnumInfo<E>::NameList[i] == text) return i;
        }
    }
};

template <class E>
inline constexpr NameTable<E> NAME_TABLE{};

}  // namespace detail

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
