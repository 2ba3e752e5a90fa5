#include "service/Backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "service/SqliteStorage.h"

namespace service {
namespace {

struct Db {
    sqlite3* db = nullptr;
    Db(const std::filesystem::path& file, int flags) {
        int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            sqlite3_close(db);
            db = nullptr;
            throw std::runtime_error("can't open " + file.string() + ": " + msg);
        }
        sqlite3_busy_timeout(db, 10000);
    }
    ~Db() { sqlite3_close(db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // The first column of the first row of `sql`, as text; empty when there is none.
    std::string One(const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            if (auto* t = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(t);
        } else if (rc != SQLITE_DONE) {
            std::string msg = sqlite3_errmsg(db);
            sqlite3_finalize(st);
            throw std::runtime_error(msg);
        }
        sqlite3_finalize(st);
        return out;
    }
};

// Copies all of `from` into `to` in one step: one read transaction, so the copy is one moment's
// state however many writers go on meanwhile (in WAL mode they never wait for it).
void Copy(Db& from, Db& to, const std::filesystem::path& what) {
    sqlite3_backup* b = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!b) throw std::runtime_error("can't copy " + what.string() + ": " + sqlite3_errmsg(to.db));
    int rc;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (std::chrono::steady_clock::now() > give_up) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw std::runtime_error("can't copy " + what.string() + ": " + sqlite3_errstr(rc));
}

void FsyncFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void FsyncFolder(const std::filesystem::path& dir) {
    FsyncFile(dir.empty() ? std::filesystem::path(".") : dir);
}

// An empty owner-only file at `file` (SQLite would make it with the umask's mode).
void CreatePrivate(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("can't create " + file.string() + ": " + std::strerror(errno));
    ::close(fd);
}

// A consistent copy of `source` at `target`, written under a temporary name first. Run by root
// into a service's folder, the copy goes to the folder's owner, whom the service runs as.
void CopyTo(Db& source, const std::filesystem::path& sourceName,
            const std::filesystem::path& target, bool folderOwns = false) {
    auto partial = target;
    partial += ".partial";
    CreatePrivate(partial);
    struct stat folder {};
    if (folderOwns && ::geteuid() == 0 && ::stat(target.parent_path().c_str(), &folder) == 0 &&
        ::chown(partial.c_str(), folder.st_uid, folder.st_gid) != 0)
        throw std::runtime_error("can't give " + partial.string() + " to the folder's owner");
    try {
        {
            Db to(partial, SQLITE_OPEN_READWRITE);
            Copy(source, to, sourceName);
            // A single file: no -wal beside it to lose.
            to.One("PRAGMA journal_mode=DELETE");
        }
        FsyncFile(partial);
        std::filesystem::rename(partial, target);
        FsyncFolder(target.parent_path());
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(partial, ec);
        throw;
    }
}

}  // namespace

void BackupDatabase(const std::filesystem::path& database, const std::filesystem::path& target) {
    std::error_code ec;
    if (!std::filesystem::exists(database, ec))
        throw std::runtime_error("no database at " + database.string());
    Db source(database, SQLITE_OPEN_READWRITE);
    CopyTo(source, database, target);
}

void RestoreDatabase(const std::filesystem::path& backup, const std::filesystem::path& database) {
    FolderLock lock(database.parent_path(), true);
    {
        Db check(backup, SQLITE_OPEN_READONLY);
        std::string integrity;
        try {
            integrity = check.One("PRAGMA integrity_check");
        } catch (const std::exception& e) {
            throw std::runtime_error(backup.string() + " is not a database: " + e.what());
        }
        if (integrity != "ok")
            throw std::runtime_error(backup.string() + " is damaged: " + integrity);
        std::string version;
        try {
            version = check.One("SELECT version FROM schema_version");
        } catch (const std::exception&) {
        }
        if (version.empty() || std::stoi(version) < 1 ||
            std::stoi(version) > SqliteStorage::LatestSchemaVersion())
            throw std::runtime_error(backup.string() + " is not a backup of this service's data");
    }
    std::error_code ec;
    if (std::filesystem::exists(database, ec)) {
        // What was there, -wal and all, stays one step away.
        Db old(database, SQLITE_OPEN_READWRITE);
        auto kept = database;
        kept += ".before-restore";
        CopyTo(old, database, kept, true);
    }
    auto incoming = database;
    incoming += ".restoring";
    {
        Db from(backup, SQLITE_OPEN_READONLY);
        CopyTo(from, backup, incoming, true);
    }
    // The stopped service's -wal and -shm belong to the old file.
    for (const char* suffix : {"-wal", "-shm"}) {
        auto side = database;
        side += suffix;
        std::filesystem::remove(side, ec);
    }
    std::filesystem::rename(incoming, database);
    FsyncFolder(database.parent_path());
}

FolderLock::FolderLock(const std::filesystem::path& dataDir, bool exclusive) {
    // The folder itself: no lock file to leave behind, owned by whoever made it.
    _fd = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_fd < 0)
        throw std::runtime_error("can't open " + dataDir.string() + ": " + std::strerror(errno));
    if (::flock(_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(_fd);
        _fd = -1;
        throw std::runtime_error(exclusive ? "a service is running on " + dataDir.string() +
                                                 ": stop it first"
                                           : "a restore is under way on " + dataDir.string());
    }
}

FolderLock::~FolderLock() {
    if (_fd >= 0) ::close(_fd);
}

}  // namespace service
