#pragma once
// The small text rules of the account forms: white space trimmed at both ends, and lengths
// counted in characters (UTF-8 code points), not bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace textrules {

std::string Trim(std::string_view text);
std::size_t CharacterCount(std::string_view text);
// The shortest password the forms accept.
inline constexpr std::size_t MIN_PASSWORD_CHARACTERS = 6;
// "guest" in any letter case.
bool IsGuest(std::string_view name);

}  // namespace textrules
