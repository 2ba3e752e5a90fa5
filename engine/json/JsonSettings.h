#pragma once
// How JSON is written and read: the annotated form the web service speaks (GetJsonSettings) and
// the process-wide default used by every write or read that names no settings of its own.
//
// The default is plain JSON (no type annotations, enumerations as numbers) until
// InstallDefaultJsonSettings() is called; the web-service client calls it when it is created.
#include <string_view>

namespace engine {

// The module named after each qualified type name in "$type".
inline constexpr std::string_view JSON_MODULE_NAME = "Vantor";

struct JsonSettings {
    // "$type" on every object and every collection.
    bool TypeAnnotations = false;
    // Enumerations as member names; as numbers otherwise.
    bool EnumsAsNames = false;

    friend bool operator==(const JsonSettings&, const JsonSettings&) = default;
};

// A new settings object each call: type annotations everywhere, enumerations by name.
JsonSettings GetJsonSettings();

// The process-wide default settings (plain JSON until installed).
const JsonSettings& DefaultJsonSettings();
// Makes GetJsonSettings() the process-wide default.
void InstallDefaultJsonSettings();
// Back to plain JSON (for tests that start from a fresh process state).
void ResetDefaultJsonSettings();

}  // namespace engine
