// The browser's folders: one data folder, kept in the browser's storage (see Persistence.h),
// holds the player's files and the preferences; disposable files stay in memory only. The page
// has a single user, so the ownership and permission checks of the desktop have nothing to do.
#include "engine/store/DataFolders.h"

#include <string>

#include "engine/store/SafeFiles.h"

namespace engine {
namespace {
std::optional<std::filesystem::path>& Root() {
    static std::optional<std::filesystem::path> r;
    return r;
}
std::function<std::optional<std::filesystem::path>()>& AccountHomeLookup() {
    static std::function<std::optional<std::filesystem::path>()> f;
    return f;
}
const char* const KEPT_FOLDER = "/vantor";
}  // namespace

std::optional<std::filesystem::path> DataFolders::AccountHome() {
    if (auto& f = AccountHomeLookup()) return f();
    return std::nullopt;
}

void DataFolders::SetAccountHomeLookup(
    std::function<std::optional<std::filesystem::path>()> lookup) {
    AccountHomeLookup() = std::move(lookup);
}

std::filesystem::path DataFolders::Home() {
    return "/home/web_user";
}

std::optional<std::filesystem::path> DataFolders::Override() {
    return Root();
}

void DataFolders::SetOverride(std::optional<std::filesystem::path> root) {
    Root() = std::move(root);
}

std::filesystem::path DataFolders::DataDir() {
    if (auto o = Override()) return *o;
    return KEPT_FOLDER;
}

std::filesystem::path DataFolders::ConfigDir() {
    return DataDir();
}

std::filesystem::path DataFolders::CacheDir() {
    return "/tmp/vantor-cache";
}

std::filesystem::path DataFolders::Ensure(const std::filesystem::path& dir) {
    try {
        files::CreatePrivateFolders(dir);
    } catch (const std::runtime_error& e) {
        throw DataFolderError(e.what());
    }
    return dir;
}

}  // namespace engine
