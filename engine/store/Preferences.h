#pragma once
// Persistent player choices: preferences.toml in the config folder, one entry per key.
//
// Every write re-reads the file under an advisory lock and replaces it atomically, so the value
// is on disk when the call returns and two running clients keep each other's keys. Reads see the
// file as it is now (it is small, so each read parses it afresh).
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class Preferences {
public:
    // None when the key is missing or holds another kind of value.
    static std::optional<std::string> GetString(const std::string& key);
    static std::string GetString(const std::string& key, const std::string& fallback);
    // Integers written by hand are read as floats too.
    static std::optional<float> GetFloat(const std::string& key);
    static float GetFloat(const std::string& key, float fallback);
    static bool HasKey(const std::string& key);

    // False (with an error logged) when the file can't be written or the text isn't UTF-8.
    static bool SetString(const std::string& key, const std::string& value);
    static bool SetFloat(const std::string& key, float value);
    static bool DeleteKey(const std::string& key);

    // Values kept encrypted with a key bound to this device and installation (the saved
    // password). A plain value found under the key is returned as it is; one that does not
    // decrypt here (another device, altered) reads as none, with a warning.
    static bool SetProtectedString(const std::string& key, const std::string& value);
    static std::optional<std::string> GetProtectedString(const std::string& key);

    // preferences.toml in the config folder in force now.
    static std::filesystem::path File();
};

}  // namespace engine
