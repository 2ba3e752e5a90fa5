#pragma once
// The password digest kept in "pw.dat" and sent as the default password.
#include <string>
#include <string_view>

namespace UtilityMethods {

// SHA-512 of the UTF-8 bytes of `original`, in standard Base64 with padding (88 characters).
std::string GetHash(std::string_view original);

}  // namespace UtilityMethods
