/*
 * Picks the folders for data, settings and cache. Each getter takes the override first, set in
 * code or else read from VANTOR_DATA_DIR, then the XDG variable, then a folder under HOME. With an
 * override, data and settings share one root and the cache is a subfolder of it.
 */
#include "engine/store/DataFolders.h"

#include <cstdlib>

namespace engine {
namespace {
std::optional<std::filesystem::path>& Root() {
    static std::optional<std::filesystem::path> r;
    return r;
}

std::optional<std::filesystem::path> EnvRoot() {
    // Made absolute once read, so a later change of working folder doesn't move the data.
    if (const char* e = std::getenv("VANTOR_DATA_DIR"); e && *e) {
        std::error_code ec;
        auto p = std::filesystem::absolute(e, ec);
        return ec ? std::filesystem::path(e) : p;
    }
    return std::nullopt;
}

std::filesystem::path Xdg(const char* var, const char* fallback) {
    // A relative path counts as unset. XDG_DATA_HOME=/srv/d gives /srv/d/vantor; without it,
    // HOME=/home/u gives /home/u/.local/share/vantor.
    if (const char* v = std::getenv(var); v && *v && std::filesystem::path(v).is_absolute())
        return std::filesystem::path(v) / "vantor";
    const char* home = std::getenv("HOME");
    std::filesystem::path h = home && *home ? home : std::filesystem::temp_directory_path();
    return h / fallback / "vantor";
}
}  // namespace

std::optional<std::filesystem::path> DataFolders::Override() {
    if (Root()) return Root();
    return EnvRoot();
}

void DataFolders::SetOverride(std::optional<std::filesystem::path> root) {
    Root() = std::move(root);
}

std::filesystem::path DataFolders::DataDir() {
    if (auto o = Override()) return *o;
    return Xdg("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path DataFolders::ConfigDir() {
    if (auto o = Override()) return *o;
    return Xdg("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path DataFolders::CacheDir() {
    if (auto o = Override()) return *o / "cache";
    return Xdg("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path DataFolders::Ensure(const std::filesystem::path& dir) {
    std::error_code ec;
    // With `ec` a filesystem error doesn't throw, and the path is returned either way.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace engine
