#pragma once
// The app's folders, following the XDG base directories. --data-dir or VANTOR_DATA_DIR move the
// data and the preferences together under one folder (tests, portable installs). Without HOME
// the home folder comes from the password database; with neither, the folders throw
// DataFolderError rather than fall back to a folder other users can read. Every folder made
// here is private (0700), and a folder of ours that others may write in is refused. In the
// browser one data folder kept in the browser's storage serves for data and preferences.
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

namespace engine {

class DataFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    // Creates the folder and its missing parents, each 0700 whatever the umask, and returns it.
    // Throws DataFolderError when it can't, or when the folder, or one above it within the
    // data, config or cache folder, belongs to another user or others may write in it.
    static std::filesystem::path Ensure(const std::filesystem::path& dir);

    // HOME, else this user's home in the password database; throws DataFolderError without one.
    static std::filesystem::path Home();
    // The password database's home of this user, none without an entry; tests replace it.
    static std::optional<std::filesystem::path> AccountHome();
    static void SetAccountHomeLookup(std::function<std::optional<std::filesystem::path>()> lookup);
};

}  // namespace engine
