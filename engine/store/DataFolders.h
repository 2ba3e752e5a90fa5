#pragma once
// The app's folders, following the XDG base directories. --data-dir or VANTOR_DATA_DIR move the
// data and the preferences together under one folder (tests, portable installs).
#include <filesystem>
#include <optional>

namespace engine {

class DataFolders {
public:
    // Persistent data: player folders, the installation secret ($XDG_DATA_HOME/vantor).
    static std::filesystem::path DataDir();
    // Preferences and settings ($XDG_CONFIG_HOME/vantor).
    static std::filesystem::path ConfigDir();
    // Disposable files ($XDG_CACHE_HOME/vantor).
    static std::filesystem::path CacheDir();
    // One folder for everything; none returns to the XDG folders.
    static void SetOverride(std::optional<std::filesystem::path> root);
    static std::optional<std::filesystem::path> Override();
    // Creates the folder (and its parents) when missing; returns it.
    static std::filesystem::path Ensure(const std::filesystem::path& dir);
};

}  // namespace engine
