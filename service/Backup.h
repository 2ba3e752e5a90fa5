#pragma once
// Backups of the SQLite storage: a consistent copy taken while the service runs (SQLite's online
// backup, which writers do not wait for), and putting one back into a stopped service's folder.
// A PostgreSQL database is backed up with its own tools (pg_dump; see the README).
#include <filesystem>

namespace service {

// Copies `database` into `target` (made owner-only, written under a temporary name and renamed
// when whole). Throws std::runtime_error.
void BackupDatabase(const std::filesystem::path& database, const std::filesystem::path& target);

// Checks `backup` (SQLite's integrity check, and a schema this service can read), then makes it
// `database`, keeping what was there as `database`.before-restore. Refused while a service holds
// the folder's lock. Throws std::runtime_error, nothing changed.
void RestoreDatabase(const std::filesystem::path& backup, const std::filesystem::path& database);

// The lock a running service holds on its data folder (flock on the folder), so that a restore
// can't replace the database under it. Throws std::runtime_error when another holds it for a
// restore.
class FolderLock {
public:
    FolderLock(const std::filesystem::path& dataDir, bool exclusive);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int _fd = -1;
};

}  // namespace service
