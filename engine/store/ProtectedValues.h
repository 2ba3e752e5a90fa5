#pragma once
// Values sealed with AES-256-GCM under a key bound to this device (its machine id, or its host
// name) and to this installation (a random secret in the data folder, readable by the owner only).
// Sealed text reads "enc1:" followed by Base64 of nonce | ciphertext | tag.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::protect {

inline constexpr std::string_view PREFIX = "enc1:";

bool IsSealed(std::string_view text);
// `label` is bound into the seal, so a value copied under another name does not open.
// None when the installation secret can't be made or read (logged).
std::optional<std::string> Seal(std::string_view label, std::string_view plain);
// None when the text was sealed elsewhere, altered, or under another label.
std::optional<std::string> Open(std::string_view label, std::string_view sealed);

// The installation secret's file in the data folder in force now.
std::filesystem::path SecretFile();

}  // namespace engine::protect
