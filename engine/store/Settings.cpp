#include "engine/store/Settings.h"

#include <cstdlib>
#include <optional>

#include "engine/store/DataFolders.h"

namespace engine {
namespace {
std::optional<SettingsValues>& Values() {
    static std::optional<SettingsValues> v;
    return v;
}
void FromEnv(SettingsValues& v) {
    if (const char* e = std::getenv("VANTOR_SERVICE_URL")) v.ServiceBaseUrl = e;
    if (const char* e = std::getenv("VANTOR_CA_FILE")) v.CaFile = e;
}
}  // namespace

SettingsValues Settings::Defaults() { return SettingsValues{}; }

const SettingsValues& Settings::Current() {
    if (!Values()) Load();
    return *Values();
}

void Settings::Load() { LoadFrom(DataFolders::ConfigDir() / "settings.toml"); }

void Settings::LoadFrom(const std::filesystem::path&) {
    // Reading the file comes with the settings work; until then defaults and the environment.
    SettingsValues v = Defaults();
    FromEnv(v);
    Values() = v;
}

void Settings::Set(const SettingsValues& values) { Values() = values; }

}  // namespace engine
