/*
 * Reads and replaces whole files so that a crash or a second process never leaves a half-written
 * one under its real name. Writers fill and sync a temporary file in the same folder, then rename
 * or link it into place, then sync the folder and report the change to the store. Most failures
 * travel as text, where an empty string means success; WriteFileAtomically and
 * CreatePrivateFolders throw instead. FileLock lets callers guard a read, change and replace
 * sequence.
 */
#include "engine/store/SafeFiles.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "engine/store/FileCalls.h"
#include "engine/store/Persistence.h"

namespace engine::files {
namespace {

// Counts sync attempts over the whole process, failed ones included. It orders no other data, so
// relaxed access is enough.
std::atomic<std::uint64_t> g_syncs{0};

int CountedSync(int fd) {
    g_syncs.fetch_add(1, std::memory_order_relaxed);
    return ::fsync(fd);
}

std::string Errno(std::string_view what) {
    return fmt::format("{}: {}", what, std::strerror(errno));
}

// write() may take fewer bytes than it was given, so the loop drops what was written and goes on
// with the rest. A signal before any byte was written just means trying again.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

// A synced temporary file beside `file` holding `data`; empty path on failure (error set).
std::filesystem::path WriteTemp(const std::filesystem::path& file, std::string_view data,
                                unsigned mode, std::string& error) {
    // The temporary file must be in the target's folder, because a rename can't cross file
    // systems. RemoveStaleTemporaries recognizes this name pattern, so the two must change
    // together.
    std::string tmpl = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Errno("can't create a temporary file");
        return {};
    }
    // fchmod sets the exact mode whatever the umask. The sync comes before any rename, so the real
    // name can't come to point at data that never reached the disk.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && CountedSync(fd) == 0;
    if (!ok) error = Errno("can't write the temporary file");
    // The file is closed even after a failure, but a close error is reported only when no earlier
    // error would be overwritten.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = Errno("can't close the temporary file");
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        return {};
    }
    return tmpl;
}

}  // namespace

// A rename or link is an entry in the folder, so it may be lost in a power cut until the folder
// itself is synced. Failures are ignored here: the file is already in place by then.
void SyncFolder(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    CountedSync(fd);
    ::close(fd);
}

bool SyncFile(int fd) {
    return CountedSync(fd) == 0;
}

std::uint64_t SyncsDone() {
    return g_syncs.load(std::memory_order_relaxed);
}

// Waits without a time limit until the lock is free. On failure the descriptor is -1 and the error
// text says why, so callers ask Held() before relying on it.
FileLock::FileLock(const std::filesystem::path& lockFile) {
    _fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0) {
        _error = Errno("can't open the lock file " + lockFile.string());
        return;
    }
    while (::flock(_fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        _error = Errno("can't lock " + lockFile.string());
        ::close(_fd);
        _fd = -1;
        return;
    }
}

FileLock::~FileLock() {
    if (_fd >= 0) ::close(_fd);  // closing releases the lock
}

ReadResult ReadWhole(const std::filesystem::path& file, bool noFollow) {
    ReadResult r;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) {
        // Absence isn't an error: the result goes back as constructed, without an error text. With
        // `noFollow`, a symbolic link as the last part of the path fails to open and ends up as
        // Failed.
        if (errno == ENOENT) return r;
        r.status = ReadResult::Status::Failed;
        r.error = Errno("can't open");
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.status = ReadResult::Status::Failed;
        r.error = "not a regular file";
        ::close(fd);
        return r;
    }
    char buf[8192];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.status = ReadResult::Status::Failed;
            r.error = Errno("can't read");
            ::close(fd);
            return r;
        }
        if (n == 0) break;
        r.data.append(buf, std::size_t(n));
    }
    ::close(fd);
    r.status = ReadResult::Status::Ok;
    return r;
}

// Until the rename the old file is untouched, and a failure before it removes the temporary file.
// The new file takes `mode`, not the mode of the file it replaces.
std::string ReplaceAtomically(const std::filesystem::path& file, std::string_view data,
                              unsigned mode, bool syncFolder) {
    std::string error;
    auto tmp = WriteTemp(file, data, mode, error);
    if (tmp.empty()) return error;
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        error = Errno("can't replace " + file.string());
        ::unlink(tmp.c_str());
        return error;
    }
    if (syncFolder) SyncFolder(file.parent_path());
    store::FilesChanged();
    return {};
}

void WriteFileAtomically(const std::filesystem::path& file, std::string_view data, bool ownerOnly,
                         bool syncFolder) {
    if (!file.parent_path().empty()) CreatePrivateFolders(file.parent_path());
    if (auto error = ReplaceAtomically(file, data, ownerOnly ? 0600 : 0644, syncFolder);
        !error.empty())
        throw std::runtime_error(error);
}

std::string CreateOnce(const std::filesystem::path& file, std::string_view data, unsigned mode) {
    std::string error;
    auto tmp = WriteTemp(file, data, mode, error);
    if (tmp.empty()) return error;
    // The error is returned as a value because the unlink below may change errno. After a link the
    // unlink removes the second name; after a rename there is nothing left to remove.
    int err = calls::PublishOnce(tmp.c_str(), file.c_str());
    ::unlink(tmp.c_str());
    if (err != 0) {
        // InstallationSecret compares against this exact word to tell a lost race from a real
        // failure.
        if (err == EEXIST) return "exists";
        errno = err;
        return Errno("can't create " + file.string());
    }
    SyncFolder(file.parent_path());
    store::FilesChanged();
    return {};
}

void CreatePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path path;
    // Builds the path up one part at a time and creates what is missing. Folders that already
    // exist keep their mode, and a link to a folder counts as one because stat follows it.
    for (const auto& part : folder.lexically_normal()) {
        path /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") continue;
        if (::mkdir(path.c_str(), 0700) == 0) {
            // mkdir applies the umask; the mode must not depend on it.
            if (::chmod(path.c_str(), 0700) != 0)
                throw std::runtime_error(Errno("can't set the mode of " + path.string()));
        } else if (errno != EEXIST) {
            throw std::runtime_error(Errno("can't create " + path.string()));
        } else {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                throw std::runtime_error("can't create " + path.string() + ": not a folder");
        }
    }
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::string_view tag) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // The stamp is accurate to a second, so a second file kept within the same second gets -1, the
    // next -2. Any error other than a taken name ends the search at once.
    for (int i = 0; i < 1000; ++i) {
        std::string name = fmt::format("{}.{}-{}", file.filename().string(), tag, stamp);
        if (i > 0) name += fmt::format("-{}", i);
        auto target = file.parent_path() / name;
        // Never replaces an earlier kept copy.
        if (int err = calls::RenameNoReplace(file.c_str(), target.c_str()); err != 0) {
            if (err == EEXIST) continue;
            return std::nullopt;
        }
        SyncFolder(file.parent_path());
        store::FilesChanged();
        return target;
    }
    return std::nullopt;
}

int RemoveStaleTemporaries(const std::filesystem::path& folder,
                           const std::function<bool(std::string_view name)>& ours,
                           std::chrono::seconds age) {
    constexpr std::size_t SUFFIX = 7;  // "." and the six characters mkostemp picks
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // With an age of 3600 seconds and a clock at 10000, files last changed at 6400 or earlier go
    // and one from 6401 stays. The age spares temporary files that another process is still
    // writing.
    std::time_t before = std::time(nullptr) - std::time_t(age.count());
    int removed = 0;
    for (; !ec && it != end; it.increment(ec)) {
        std::string f = it->path().filename().string();
        // The shortest match is a dot, one character of name and the 7-character suffix, 9 in all.
        // For ".a.Ab12Cd" the second dot is at 9 - 7 = 2, and `ours` is asked about "a".
        if (f.size() < 2 + SUFFIX || f.front() != '.' || f[f.size() - SUFFIX] != '.') continue;
        bool random = true;
        for (std::size_t i = f.size() - SUFFIX + 1; i < f.size(); ++i)
            random &= std::isalnum(static_cast<unsigned char>(f[i])) != 0;
        if (!random || !ours(std::string_view(f).substr(1, f.size() - 1 - SUFFIX))) continue;
        struct stat st {};
        // lstat doesn't follow links, so a link with a matching name is left alone.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_mtime > before)
            continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace engine::files
