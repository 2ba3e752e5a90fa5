#pragma once
// A 128-bit identifier: random (version 4) or all-zero, written as 36 lower-case characters.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Guid {
public:
    // The all-zero identifier.
    constexpr Guid() = default;
    explicit constexpr Guid(const std::array<std::uint8_t, 16>& bytes) : _bytes(bytes) {}

    // A random identifier (RFC 4122 version 4) from the system's secure generator.
    static Guid NewGuid();
    static constexpr Guid Empty() { return Guid(); }

    // Accepts 32 hexadecimal digits, optionally grouped 8-4-4-4-12 with "-" and optionally in
    // braces or parentheses; either case. Parse throws std::invalid_argument for anything else.
    static std::optional<Guid> TryParse(std::string_view text);
    static Guid Parse(std::string_view text);

    // 8-4-4-4-12 lower-case hexadecimal digits.
    std::string ToString() const;
    // Writes the 36 characters to `out` (no terminator).
    void WriteTo(char* out) const;

    bool IsEmpty() const { return *this == Guid(); }
    const std::array<std::uint8_t, 16>& Bytes() const { return _bytes; }

    friend constexpr bool operator==(const Guid&, const Guid&) = default;
    // Byte by byte from the first, which is also the order of the written form. Written out
    // because not every standard library compares std::array three ways.
    friend constexpr std::strong_ordering operator<=>(const Guid& a, const Guid& b) {
        for (std::size_t i = 0; i < a._bytes.size(); ++i)
            if (a._bytes[i] != b._bytes[i]) return a._bytes[i] <=> b._bytes[i];
        return std::strong_ordering::equal;
    }

private:
    std::array<std::uint8_t, 16> _bytes{};
};

}  // namespace engine
