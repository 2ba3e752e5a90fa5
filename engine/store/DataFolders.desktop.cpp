/*
 * Finds the user's data, settings and cache folders and makes them ready for use. An override
 * wins, then the XDG variable, then a folder under Home, which throws when no home is known, so
 * the getters can throw too. The override and the account lookup are process-wide and apply to
 * calls made after they are set. Ensure creates a folder, then checks it and the folders above it
 * up to one of the roots, and throws DataFolderError instead of returning one it refuses.
 */
#include "engine/store/DataFolders.h"

#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/store/SafeFiles.h"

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

std::function<std::optional<std::filesystem::path>()>& AccountHomeLookup() {
    static std::function<std::optional<std::filesystem::path>()> f;
    return f;
}

std::optional<std::filesystem::path> PasswordDatabaseHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no size; 16384 bytes is then the first try.
    std::vector<char> buf(size > 0 ? std::size_t(size) : 16384);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        int rc = ::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found);
        // ERANGE means the entry didn't fit. From 16384 the buffer doubles six times to 1 MiB; an
        // ERANGE at that size ends in none below.
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        // getpwuid_r returns 0 with `found` null when the user simply has no entry.
        if (rc != 0 || !found || !found->pw_dir || !*found->pw_dir) return std::nullopt;
        // The path takes its own copy: pw_dir points into `buf`, which goes when this returns.
        std::filesystem::path home = found->pw_dir;
        if (!home.is_absolute()) return std::nullopt;
        return home;
    }
}

std::filesystem::path Xdg(const char* var, const char* fallback) {
    if (const char* v = std::getenv(var); v && *v && std::filesystem::path(v).is_absolute())
        return std::filesystem::path(v) / "vantor";
    return DataFolders::Home() / fallback / "vantor";
}
}  // namespace

std::optional<std::filesystem::path> DataFolders::AccountHome() {
    // A lookup that is set replaces the password database entirely: when it gives none, the
    // database isn't asked.
    if (auto& f = AccountHomeLookup()) return f();
    return PasswordDatabaseHome();
}

void DataFolders::SetAccountHomeLookup(
    std::function<std::optional<std::filesystem::path>()> lookup) {
    AccountHomeLookup() = std::move(lookup);
}

// HOME is taken as it stands when not empty; the account's home is asked for only without it.
std::filesystem::path DataFolders::Home() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (auto home = AccountHome()) return *home;
    throw DataFolderError(
        "no home folder: HOME is not set and user id " + std::to_string(::getuid()) +
        " has no home in the password database; set HOME, or choose the data folder with "
        "--data-dir or VANTOR_DATA_DIR");
}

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

namespace {
// Why `dir` can't be trusted with our files: another user owns it, or others may write in it
// (and so plant a settings file, or swap a player's folder). None when it is private enough.
std::optional<std::string> Untrusted(const std::filesystem::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return std::string(std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return std::string("it is not a folder");
    if (st.st_uid != ::geteuid()) return fmt::format("it belongs to user id {}", st.st_uid);
    // Either write bit is enough: mode 0775 is refused for its group bit, 0755 passes.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return fmt::format("other users can write in it (mode {:04o})", st.st_mode & 07777);
    return std::nullopt;
}

// Compares whole path parts, not text: /d/vantor2 seen from /d/vantor is ../vantor2, so outside.
// The root itself gives "." and counts as within.
bool Within(const std::filesystem::path& dir, const std::filesystem::path& root) {
    auto rel = dir.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}
}  // namespace

std::filesystem::path DataFolders::Ensure(const std::filesystem::path& dir) {
    try {
        // Its errors are thrown again as DataFolderError, the type the refusals below use.
        files::CreatePrivateFolders(dir);
    } catch (const std::runtime_error& e) {
        throw DataFolderError(e.what());
    }
    // The folder, and each folder above it up to the root of ours that holds it.
    std::vector<std::filesystem::path> roots;
    for (auto root : {DataDir(), ConfigDir(), CacheDir()})
        roots.push_back(std::filesystem::absolute(root).lexically_normal());
    auto at = std::filesystem::absolute(dir).lexically_normal();
    // A path ending in a slash has an empty last part; dropping it makes each parent_path below a
    // real step up.
    if (!at.has_filename()) at = at.parent_path();
    // With /d as the nearest root, /d/a/b is checked, then /d/a, then /d, where the walk stops. A
    // folder outside the roots is checked alone.
    for (;;) {
        if (auto why = Untrusted(at))
            throw DataFolderError(fmt::format(
                "refusing to use the folder {}: {}; check what is in it, then make it yours "
                "alone (chmod 700), or move it away",
                at.string(), *why));
        bool inside = false, root = false;
        for (auto& r : roots) {
            inside = inside || Within(at, r);
            root = root || at == r;
        }
        if (!inside || root || at == at.parent_path()) break;
        at = at.parent_path();
    }
    return dir;
}

}  // namespace engine
