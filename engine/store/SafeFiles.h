#pragma once
// Small POSIX file helpers for files that must never be half-written: an advisory lock held on
// a lock file, atomic replace, atomic create-once, and moving a bad file aside.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine::files {

// An exclusive flock on `lockFile` (created 0600 when missing), held while the object lives.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return _fd >= 0; }
    // Why the lock could not be taken.
    const std::string& Error() const { return _error; }

private:
    int _fd = -1;
    std::string _error;
};

// Result of reading a whole file.
struct ReadResult {
    enum class Status { Ok, Missing, Failed } status = Status::Missing;
    std::string data;
    std::string error;  // for Failed
};
// Reads a regular file (no symlink followed for the last part when `noFollow`).
ReadResult ReadWhole(const std::filesystem::path& file, bool noFollow = false);

// Writes `data` to a temporary file beside `file`, syncs it, renames it over `file` and syncs
// the folder: the old or the new content survives a crash, never a mix. Empty on success,
// otherwise why it failed. A caller that changes more in the folder may sync it itself, once,
// after the last change (`syncFolder` false); until then the rename may be lost in a crash.
std::string ReplaceAtomically(const std::filesystem::path& file, std::string_view data,
                              unsigned mode = 0600, bool syncFolder = true);

// ReplaceAtomically for callers that want an exception: creates the folder when missing and
// throws std::runtime_error when the file can't be written. `ownerOnly` gives mode 0600, else 0644.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view data,
                         bool ownerOnly = false, bool syncFolder = true);

// Makes the folder's entries durable (a rename or a new file is only safe once the folder is).
void SyncFolder(const std::filesystem::path& dir);
// Syncs an open file; false when it failed.
bool SyncFile(int fd);
// How many syncs these helpers have asked of the system in this process.
std::uint64_t SyncsDone();

// Creates `file` with `data` and `mode` only if it does not exist yet, all at once (a reader
// never sees it partly written). Returns "" when created, "exists" when another got there first,
// otherwise why it failed.
std::string CreateOnce(const std::filesystem::path& file, std::string_view data,
                       unsigned mode = 0600);

// Creates `folder` and any missing parents, each one 0700 whatever the umask; folders that
// exist already are left as they are. Throws std::runtime_error when one can't be made.
void CreatePrivateFolders(const std::filesystem::path& folder);

// Renames `file` to `<name>.<tag>-<UTC timestamp>` beside it (a counter added if taken).
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::string_view tag);

// Removes what a writer killed between writing and renaming leaves in `folder`: the temporary
// files ".<name>.XXXXXX" of ReplaceAtomically, for the names `ours` accepts, that are regular
// files last written more than `age` ago (a live writer renames its file within moments).
// Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& folder,
                           const std::function<bool(std::string_view name)>& ours,
                           std::chrono::seconds age = std::chrono::seconds(60));

}  // namespace engine::files
