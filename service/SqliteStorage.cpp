/*
 * Keeps players, sessions, scores, rate limits, mail and uploads in one SQLite file that many
 * threads use at once. A method leases a connection from the pool in Impl, borrows a cached
 * statement from it, binds and runs it, and gives both back on return; methods that must read and
 * write as one step open a Transaction too. The constructor sets the file's mode, brings the
 * schema up to date and folds in the write-ahead log before other calls. Later commits report the
 * log's length to a hook, which mostly leaves checkpoints to a thread of their own. Writes that
 * alter a ranking call RankingChanged once stored.
 */
#include "service/SqliteStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "service/Records.h"

namespace service {
namespace {

// Each entry brings the schema from version i to i + 1; never edit one that has shipped.
const char* const MIGRATIONS[] = {
    R"sql(
CREATE TABLE players (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    email TEXT NOT NULL COLLATE NOCASE,
    version TEXT NOT NULL DEFAULT '',
    last_action_time TEXT NOT NULL,
    current_event TEXT NOT NULL,
    dialog_location INTEGER NOT NULL DEFAULT 0,
    game_start_time TEXT NOT NULL DEFAULT 'null',
    credits INTEGER NOT NULL DEFAULT 0,
    rnd INTEGER NOT NULL DEFAULT 0,
    reputation INTEGER NOT NULL DEFAULT 0,
    experience INTEGER NOT NULL DEFAULT 0,
    launch_difficulty INTEGER NOT NULL DEFAULT 0,
    previous_events TEXT NOT NULL DEFAULT '[]',
    unlocked_objects TEXT NOT NULL DEFAULT '[]',
    password_hash TEXT NOT NULL,
    temp_password_hash TEXT NOT NULL DEFAULT '',
    temp_password_expires INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX players_email ON players(email) WHERE email <> '';
CREATE INDEX players_credits ON players(credits);
CREATE INDEX players_reputation ON players(reputation);
CREATE INDEX players_rnd ON players(rnd);
CREATE INDEX players_experience ON players(experience);
CREATE INDEX players_launch_difficulty ON players(launch_difficulty);

CREATE TABLE sessions (
    player_id TEXT PRIMARY KEY REFERENCES players(id) ON DELETE CASCADE,
    token_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE TABLE failed_logins (
    name TEXT NOT NULL COLLATE NOCASE,
    at INTEGER NOT NULL
);
CREATE INDEX failed_logins_name ON failed_logins(name, at);

CREATE TABLE mini_games (
    id TEXT PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    last_login TEXT NOT NULL,
    score INTEGER NOT NULL DEFAULT 0,
    lives INTEGER NOT NULL DEFAULT 5,
    level INTEGER NOT NULL DEFAULT 0,
    UNIQUE (player_id, name)
);

CREATE TABLE high_scores (
    id INTEGER PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    statistic TEXT NOT NULL,
    score REAL NOT NULL,
    score_text TEXT NOT NULL,
    time_stamp TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX high_scores_player ON high_scores(player_id, statistic);

-- Each player's best and lowest entry per statistic, kept on insert so lists read ten index rows.
CREATE TABLE best_scores (
    statistic TEXT NOT NULL,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    highest REAL NOT NULL,
    highest_text TEXT NOT NULL,
    lowest REAL NOT NULL,
    lowest_text TEXT NOT NULL,
    PRIMARY KEY (statistic, player_id)
) WITHOUT ROWID;
CREATE INDEX best_scores_highest ON best_scores(statistic, highest DESC);
CREATE INDEX best_scores_lowest ON best_scores(statistic, lowest);

CREATE TABLE zorbit_points (
    id INTEGER PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    game_id TEXT NOT NULL,
    time_stamp TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE zorbit_totals (
    game_id TEXT NOT NULL,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    points INTEGER NOT NULL,
    PRIMARY KEY (game_id, player_id)
) WITHOUT ROWID;
CREATE INDEX zorbit_totals_points ON zorbit_totals(game_id, points DESC);

CREATE TABLE guest_logins (
    id INTEGER PRIMARY KEY,
    machine_name TEXT NOT NULL,
    version TEXT NOT NULL,
    address TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE TABLE version_checks (
    id INTEGER PRIMARY KEY,
    address TEXT NOT NULL,
    platform TEXT NOT NULL,
    version TEXT NOT NULL,
    accepted INTEGER NOT NULL,
    at INTEGER NOT NULL
);
CREATE TABLE outbox (
    id INTEGER PRIMARY KEY,
    to_address TEXT NOT NULL,
    reply_to TEXT NOT NULL,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    sensitive INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    sent_at INTEGER,
    attempts INTEGER NOT NULL DEFAULT 0,
    last_error TEXT NOT NULL DEFAULT ''
);
CREATE INDEX outbox_pending ON outbox(sent_at, id);
CREATE TABLE uploads (
    id INTEGER PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    stored_name TEXT NOT NULL UNIQUE,
    client_filename TEXT NOT NULL,
    size INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
)sql",
    // When a session was last used, so that "live" can mean recently used.
    R"sql(
ALTER TABLE sessions ADD COLUMN last_seen INTEGER NOT NULL DEFAULT 0;
UPDATE sessions SET last_seen = created_at;
)sql",
    // Limits of every kind in one event log; mail a given process must send itself.
    R"sql(
CREATE TABLE rate_events (
    kind TEXT NOT NULL,
    key TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE INDEX rate_events_key ON rate_events(kind, key, at);
INSERT INTO rate_events (kind, key, at) SELECT 'login', lower(name), at FROM failed_logins;
DROP TABLE failed_logins;
ALTER TABLE outbox ADD COLUMN sender TEXT NOT NULL DEFAULT '';
)sql",
    // Keys whose events are long past are dropped now and then: names tried once stay no longer.
    R"sql(
CREATE INDEX rate_events_at ON rate_events(at);
)sql",
    // In step with the PostgreSQL versions, whose fifth counts the changes of ranked lists for
    // the processes sharing it and whose sixth announces them; the one process on this file is
    // told of its own writes.
    "",
    "",
};

// Pages in the log past which a checkpoint is made (the library's own mark).
constexpr int CHECKPOINT_FRAMES = 1000;

// Events older than this serve no limit (every window is shorter) and are pruned.
constexpr std::int64_t EVENT_KEEP_SECONDS = 2 * 24 * 3600;

// Carries SQLite's failures out of this code, with its message after the prefix "storage: ".
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One connection and its prepared statements.
struct Connection {
    sqlite3* db = nullptr;
    // Keyed by the address of the SQL text, not by its characters. A key must therefore stay at
    // one address, with the same text, as long as the connection lives: a string literal or one of
    // Impl's constant strings, never a string built for one call.
    std::unordered_map<const char*, sqlite3_stmt*> statements;

    ~Connection() {
        // Statements go before the connection, since sqlite3_close_v2 keeps a connection open
        // behind the scenes while it still has any.
        for (auto& [_, s] : statements) sqlite3_finalize(s);
        if (db) sqlite3_close_v2(db);
    }
    // The message is that of the connection's latest failed call, so call this before using the
    // connection for anything else.
    [[noreturn]] void Fail(const char* what) const {
        throw Error(std::string("storage: ") + what + ": " +
                    (db ? sqlite3_errmsg(db) : "no connection"));
    }
    // Runs a text of several statements in turn and stops at the first that fails. What ran before
    // the failure stays unless a Transaction is open around it. Values can't be bound here, so
    // this suits fixed SQL only.
    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // SQLite allocated the message, so it is copied first and then given back with
            // sqlite3_free.
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw Error("storage: " + msg);
        }
    }
};

// A statement borrowed from a connection's cache; bound values are cleared when it goes.
class Stmt {
public:
    // Prepares the SQL on its first use on this connection and finds it in the cache later. Two
    // live Stmt objects with the same SQL on one connection would share one cursor and one set of
    // values, so end one before making the next. Declare a Stmt after its Lease, so that it is
    // reset before another thread can get the connection.
    Stmt(Connection& c, const char* sql) : _c(c) {
        auto it = c.statements.find(sql);
        if (it == c.statements.end()) {
            sqlite3_stmt* s = nullptr;
            // The flag tells SQLite that the statement will be kept for long, so that it takes its
            // memory from the general heap.
            if (sqlite3_prepare_v3(c.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
                SQLITE_OK)
                c.Fail("prepare");
            it = c.statements.emplace(sql, s).first;
        }
        _s = it->second;
    }
    ~Stmt() {
        // A statement left on a row holds its read open, which would keep a checkpoint from
        // starting the log afresh. Clearing the values then keeps them from reaching the next
        // borrower. The reset repeats an error that step already reported, so its result is not
        // needed.
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Parameters count from 1, while the columns read by Text and Int count from 0. SQLite makes
    // its own copy of the text, so the view need last only for this call.
    Stmt& Bind(int i, std::string_view v) {
        // An empty view may have no data pointer, which SQLite would take for NULL.
        Check(sqlite3_bind_text(_s, i, v.data() ? v.data() : "", int(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Stmt& Bind(int i, const std::string& v) { return Bind(i, std::string_view(v)); }
    // Without this overload a string literal would go to the bool one, because C++ prefers the
    // built-in conversion from pointer to bool over the one to string_view.
    Stmt& Bind(int i, const char* v) { return Bind(i, std::string_view(v)); }
    Stmt& Bind(int i, std::int64_t v) {
        Check(sqlite3_bind_int64(_s, i, v));
        return *this;
    }
    // An int would fit the 64-bit, bool and double overloads equally well, and the call would be
    // ambiguous without this one.
    Stmt& Bind(int i, int v) { return Bind(i, std::int64_t(v)); }
    Stmt& Bind(int i, bool v) { return Bind(i, std::int64_t(v ? 1 : 0)); }
    Stmt& Bind(int i, double v) {
        Check(sqlite3_bind_double(_s, i, v));
        return *this;
    }
    // True while a row is available.
    bool Step() {
        // A lock that outlasts the busy handler's wait also arrives here as an error and is
        // thrown.
        int rc = sqlite3_step(_s);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        _last = rc;
        _c.Fail("step");
    }
    // Runs to completion; returns the extended result code (constraint failures are not thrown).
    int Run() {
        int rc;
        while ((rc = sqlite3_step(_s)) == SQLITE_ROW) {
        }
        if (rc == SQLITE_DONE) return SQLITE_OK;
        // The low byte of a result code is its general kind: a broken UNIQUE rule is 2067, and
        // 2067 & 0xff is 19, SQLITE_CONSTRAINT.
        if ((rc & 0xff) == SQLITE_CONSTRAINT) return sqlite3_extended_errcode(_c.db);
        _c.Fail("step");
    }
    // NULL reads as an empty string. The length comes from SQLite, so text with a null byte inside
    // is not cut short, and it is asked for after the text because fetching the text may convert
    // the value.
    std::string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(_s, col);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               std::size_t(sqlite3_column_bytes(_s, col)))
                 : std::string();
    }
    // NULL reads as 0.
    std::int64_t Int(int col) const { return sqlite3_column_int64(_s, col); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) _c.Fail("bind");
    }
    Connection& _c;
    sqlite3_stmt* _s = nullptr;
    int _last = 0;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start. A transaction that began by reading and asked
    // for the lock later could be refused when another connection had written in between.
    explicit Transaction(Connection& c) : _c(c) { _c.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Also undoes the work when a method returns early, as CountEvent does at its limit. It
        // calls SQLite directly because Exec can throw, which a destructor must not do.
        if (!_done) sqlite3_exec(_c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        _c.Exec("COMMIT");
        // Set after COMMIT has succeeded, so a commit that throws is still rolled back.
        _done = true;
    }

private:
    Connection& _c;
    bool _done = false;
};

// The condition becomes part of the SQL, so it must be fixed text with values left as parameters.
// PlayerFromRow reads the columns in the order listed here.
std::string FindPlayerSql(const char* where) {
    return "SELECT " + PlayerColumnList() + " FROM players WHERE " + where;
}

// The database holds addresses and password hashes: it is the owner's alone, and SQLite gives
// its -wal and -shm files the database file's mode. So the file is made 0600 before SQLite
// opens it (not through the umask, which is the whole process's), and a looser one is tightened.
void KeepOwnerOnly(const std::filesystem::path& file) {
    // O_NOFOLLOW refuses a symbolic link in the file's place. Run this before the process has a
    // connection to the file: closing any descriptor of a file drops all the POSIX locks the
    // process holds on it, SQLite's among them.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw std::runtime_error("can't open " + file.string() + ": " + std::strerror(errno));
    // The mode given to open counts for a new file alone, so an existing one is set here, through
    // the descriptor and not by a path that could meanwhile name another file.
    int rc = ::fchmod(fd, 0600);
    // Saved now, because close may overwrite errno.
    int err = errno;
    ::close(fd);
    if (rc != 0)
        throw std::runtime_error("can't set the mode of " + file.string() + ": " +
                                 std::strerror(err));
    // These files can be left from an earlier run, with the mode they had then.
    for (const char* suffix : {"-wal", "-shm"}) {
        auto side = file.string() + suffix;
        struct stat st {};
        // Missing files are passed over, and lstat doesn't follow links, so the mode of a link's
        // target is left alone. A file of mode 0644 gives 0644 & 077 = 044, not zero, and is
        // tightened.
        if (::lstat(side.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077))
            ::chmod(side.c_str(), 0600);
    }
}

}  // namespace

// State shared by the serving threads and the checkpoint thread. The constructor of SqliteStorage
// fills in file, logLimit and restartFrames before it takes the first connection, and they don't
// change afterwards.
struct SqliteStorage::Impl {
    std::filesystem::path file;
    // Past this the log is started afresh even if writers wait a moment for it (in pages of the
    // library's default size), and its file is cut back to it.
    std::int64_t logLimit = 0;
    int restartFrames = 0;
    // Counts the events stored by CountEvent in this process, to time its pruning.
    std::atomic<std::uint64_t> events{0};
    // Guards idle alone; a connection taken out of it belongs to one thread and needs no lock.
    std::mutex mutex;
    // Grows to the largest number of leases held at one time and is emptied when the storage goes.
    std::vector<std::unique_ptr<Connection>> idle;
    // Prepared-statement keys must be stable pointers: build the two player look-ups once.
    const std::string byName = FindPlayerSql("name = ?1");
    // The second condition repeats that of the partial index players_email; without it SQLite
    // could not use that index here.
    const std::string byEmail = FindPlayerSql("email = ?1 AND email <> ''");
    // One placeholder more than there are fields: the last is for created_at, which CreatePlayer
    // binds after the player's own values.
    const std::string insertPlayer =
        "INSERT INTO players (" + PlayerColumnList(PlayerField::Inserted) +
        ", created_at) VALUES (" +
        Placeholders('?', 1, PlayerFieldCount(PlayerField::Inserted) + 1) + ")";
    // The id is ?1, so the values start at ?2, in the order in which ForEachPlayerValue hands them
    // over.
    const std::string updateProgress =
        "UPDATE players SET " + PlayerAssignments(PlayerField::Progress, '?', 2) + " WHERE id = ?1";
    // Per ranking, highest first and lowest first; the column is the field table's, never the
    // request's.
    const std::array<std::array<std::string, 2>, PLAYER_RANKINGS> rankPlayers = [] {
        std::array<std::array<std::string, 2>, PLAYER_RANKINGS> out;
        // Built once, which keeps the strings' addresses steady for the statement cache. A
        // column's name can't be a bound value, so there is one text for each column and
        // direction: [i][0] is highest first, [i][1] lowest first.
        for (int i = 0; i < PLAYER_RANKINGS; ++i) {
            std::string column(RankedField(PlayerColumn(i)).column);
            for (int low = 0; low < 2; ++low)
                out[i][low] = "SELECT name, " + column + " FROM players ORDER BY " + column +
                              (low ? " ASC" : " DESC") + " LIMIT ?1";
        }
        return out;
    }();

    // Makes a connection ready for use, for the pool and for the checkpoint thread alike. If a
    // step throws, the unique_ptr closes what was opened.
    std::unique_ptr<Connection> Open() {
        // The library's memory statistics take one process-wide mutex on every allocation, which
        // the serving threads would queue on; nothing here reads them. Only possible before the
        // library starts (a later call is refused and changes nothing).
        static std::once_flag noMemoryStatistics;
        std::call_once(noMemoryStatistics, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
        auto c = std::make_unique<Connection>();
        // NOMUTEX leaves out SQLite's lock around each connection. That holds as long as a
        // connection is with one thread at a time, which Lease sees to.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &c->db, flags, nullptr) != SQLITE_OK) c->Fail("open");
        // Set before the statements below, since these may already meet a lock.
        sqlite3_busy_handler(c->db, &Impl::Busy, nullptr);
        // The file remembers WAL mode, but the other two settings belong to the connection and
        // must be made on each. Without foreign_keys the ON DELETE CASCADE rules would do nothing.
        // NORMAL syncs at checkpoints and not at each commit, so a power cut can lose the latest
        // commits but leaves the file sound.
        c->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
        // In place of the library's own checkpoints, which run in the call whose commit crossed
        // the mark, and which under writers that never pause never start the log afresh.
        sqlite3_wal_hook(c->db, &Impl::Committed, this);
        c->Exec(("PRAGMA journal_size_limit=" + std::to_string(logLimit)).c_str());
        return c;
    }

    // Checkpoints. A log that only ever grows (to 2 GB in 14 rounds of writes and readers that
    // never both pause) made each start after a kill read all of it, and reads and writes slow.
    std::mutex checkpointMutex;
    std::condition_variable checkpointWanted;
    int wanted = 0;                // 0 none, 1 passive, 2 one that starts the log afresh
    std::mutex checkpointRunning;  // one checkpoint at a time, so a restart waits its turn
    bool stopping = false;
    // Must stay the last member: the thread starts while Impl is being built and uses the mutexes
    // and flags above at once. It doesn't touch the file until a commit asks for a checkpoint, by
    // which time the constructor has set the path.
    std::thread checkpointer{[this] { Checkpoints(); }};

    ~Impl() {
        {
            // Changed under the lock, so that the thread can't test the flag just before the
            // change and then sleep through the notice.
            std::lock_guard lock(checkpointMutex);
            stopping = true;
        }
        checkpointWanted.notify_one();
        // The thread uses the members above, so it must end before they are destroyed. A
        // checkpoint under way is finished; one merely asked for is dropped.
        checkpointer.join();
    }

    // Waits for a lock held by another connection in short steps (the library's own sleeps
    // grow to 100 ms each, long past the lock's release), for at most 10 s.
    static int Busy(void*, int count) {
        // Kept per thread, since a thread waits for one lock at a time. SQLite passes 0 as the
        // count on the first call of a wait, and that starts the clock.
        thread_local std::chrono::steady_clock::time_point since;
        auto now = std::chrono::steady_clock::now();
        if (count == 0) since = now;
        // Zero makes SQLite give up, and the waiting call then fails as busy.
        if (now - since > std::chrono::seconds(10)) return 0;
        // The steps are 50, 100, 200, 400, 800 and then 1600 microseconds for as long as the wait
        // goes on.
        std::this_thread::sleep_for(std::chrono::microseconds(50 << std::min(count, 5)));
        return 1;
    }

    // SQLite calls this in the writing thread after each commit to the log, with the pages the log
    // now holds. With a limit of 64 MB restartFrames is 16384: from 1000 pages a passive
    // checkpoint is asked for, from 16384 a restart, and from 32768 this thread does it. With the
    // least limit, 1 MB, restartFrames is 256, so a restart is the first thing asked for.
    static int Committed(void* self, sqlite3* db, const char*, int frames) {
        auto* impl = static_cast<Impl*>(self);
        // Twice past the limit the checkpoints are behind (a busy machine starves their
        // thread): this call restarts the log itself, which holds the writers back meanwhile.
        if (frames >= 2 * impl->restartFrames) {
            // A checkpoint under way on the other thread would make this one give up at once.
            std::lock_guard one(impl->checkpointRunning);
            // The result is dropped: the rows are already committed, and a checkpoint that could
            // not finish is tried again after a later commit.
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        } else if (frames >= CHECKPOINT_FRAMES || frames >= impl->restartFrames)
            impl->Want(frames >= impl->restartFrames ? 2 : 1);
        // Any other code would make the statement report an error although its commit stands.
        return SQLITE_OK;
    }
    void Want(int mode) {
        std::lock_guard lock(checkpointMutex);
        // A request can be raised but not lowered, so a passive one that comes later doesn't
        // replace a restart still waiting.
        if (mode <= wanted) return;
        wanted = mode;
        checkpointWanted.notify_one();
    }
    // The checkpoint thread's loop. It sleeps until Want or the destructor wakes it, takes the
    // strongest request made so far and runs it on a connection of its own, outside the pool.
    void Checkpoints() {
        std::unique_ptr<Connection> c;
        std::unique_lock lock(checkpointMutex);
        for (;;) {
            // The condition is tested before sleeping too, so a request made during the last
            // checkpoint is not missed.
            checkpointWanted.wait(lock, [&] { return stopping || wanted > 0; });
            if (stopping) return;
            // A restart waits for the readers of older rows and holds writers back meanwhile;
            // the passive checkpoints before it leave it little to copy.
            int mode = wanted == 2 ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE;
            // Cleared before the work and not after, so that a request made meanwhile leads to
            // another round.
            wanted = 0;
            // Released for the length of the checkpoint; otherwise each commit that calls Want
            // would wait for it.
            lock.unlock();
            try {
                // Opened at the first request and then kept. If opening fails, c stays empty and
                // the next request tries again.
                if (!c) c = Open();
                std::lock_guard one(checkpointRunning);
                sqlite3_wal_checkpoint_v2(c->db, nullptr, mode, nullptr, nullptr);
            } catch (const std::exception&) {
                // The next commit asks again.
            }
            lock.lock();
        }
    }

    // A connection for the length of one call.
    class Lease {
    public:
        // Takes the connection returned last, or opens one when none is idle. Opening happens
        // outside the lock, so a slow open doesn't hold up threads that find a connection waiting.
        explicit Lease(Impl& impl) : _impl(impl) {
            {
                std::lock_guard lock(impl.mutex);
                if (!impl.idle.empty()) {
                    _c = std::move(impl.idle.back());
                    impl.idle.pop_back();
                }
            }
            if (!_c) _c = impl.Open();
        }
        // Runs on return and on an exception alike. Statements and transactions made on the
        // connection must be gone by now, which declaring them after the Lease ensures.
        ~Lease() {
            std::lock_guard lock(_impl.mutex);
            _impl.idle.push_back(std::move(_c));
        }
        Connection& operator*() { return *_c; }
        Connection* operator->() { return _c.get(); }

    private:
        Impl& _impl;
        std::unique_ptr<Connection> _c;
    };
};

SqliteStorage::SqliteStorage(const std::filesystem::path& file, std::int64_t logLimitBytes)
    : _impl(std::make_unique<Impl>()) {
    _impl->file = file;
    // At least 1 MB, however small the limit asked for.
    _impl->logLimit = std::max<std::int64_t>(logLimitBytes, 1 << 20);
    // Bytes to pages of 4096: 1 MB gives 256.
    _impl->restartFrames = int(_impl->logLimit / 4096);
    KeepOwnerOnly(file);
    Impl::Lease c(*_impl);
    c->Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    // Takes a lease of its own while c is held, so a second connection is opened here and stays in
    // the pool.
    int version = SchemaVersion();
    // Entry v leads from version v to v + 1: a new file starts at 0 and runs them all, a file at
    // version 2 starts with entry 2, and one at the latest version runs none.
    for (int v = version; v < LatestSchemaVersion(); ++v) {
        // The change and its number are committed together, so a process killed midway leaves the
        // file at the last finished version and the next start goes on from there.
        Transaction t(*c);
        c->Exec(MIGRATIONS[v]);
        // Deleting first keeps the table at one row, which is what SchemaVersion reads.
        c->Exec("DELETE FROM schema_version");
        Stmt(*c, "INSERT INTO schema_version (version) VALUES (?1)").Bind(1, v + 1).Run();
        t.Commit();
    }
    // A log left long by a process that was killed is folded in before serving.
    sqlite3_wal_checkpoint_v2(c->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

// Defined here, where Impl is complete: unique_ptr has to know the whole type to delete it.
SqliteStorage::~SqliteStorage() = default;

int SqliteStorage::LatestSchemaVersion() {
    return int(std::size(MIGRATIONS));
}

// A table with no row, as in a new file, counts as version 0. The table itself must exist, so the
// constructor creates it first.
int SqliteStorage::SchemaVersion() {
    Impl::Lease c(*_impl);
    Stmt s(*c, "SELECT version FROM schema_version");
    return s.Step() ? int(s.Int(0)) : 0;
}

void SqliteStorage::SeedScores(const std::vector<SeedPlayer>& players, const std::string& statistic,
                               int rowsPerPlayer, const std::string& passwordHash,
                               std::int64_t now) {
    Impl::Lease c(*_impl);
    // One transaction for all the players, so an error leaves none of them, and the many rows cost
    // a single commit.
    Transaction t(*c);
    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto& p = players[i];
        Stmt(*c,
             "INSERT INTO players (id, name, email, last_action_time, current_event, "
             "password_hash, created_at) "
             "VALUES (?1, ?2, '', '\"0001-01-01T00:00:00\"', '\"Launch\"', ?3, ?4)")
            .Bind(1, p.Id)
            .Bind(2, p.Name)
            .Bind(3, passwordHash)
            .Bind(4, now)
            .Run();
        double best = -1, lowest = 0;
        for (int r = 0; r < rowsPerPlayer; ++r) {
            // Spread deterministic scores so rankings have many distinct values.
            double score = double((i * 7919 + std::size_t(r) * 104729) % 1000003);
            Stmt(*c,
                 "INSERT INTO high_scores (player_id, statistic, score, score_text, time_stamp, "
                 "created_at) "
                 "VALUES (?1, ?2, ?3, ?4, '', ?5)")
                .Bind(1, p.Id)
                .Bind(2, statistic)
                .Bind(3, score)
                .Bind(4, std::to_string(std::int64_t(score)))
                .Bind(5, now)
                .Run();
            // The first row sets both values whatever they started from; lowest would otherwise
            // stay at its initial 0.
            if (r == 0 || score > best) best = score;
            if (r == 0 || score < lowest) lowest = score;
        }
        // Lists are read from best_scores, so it must agree with the rows above. Its row is
        // written once per player here, not adjusted at each score as in InsertHighScore. With no
        // scores there is no row, and the player is in no list of this statistic.
        if (rowsPerPlayer > 0)
            Stmt(*c,
                 "INSERT INTO best_scores (statistic, player_id, highest, highest_text, lowest, "
                 "lowest_text) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                .Bind(1, statistic)
                .Bind(2, p.Id)
                .Bind(3, best)
                .Bind(4, std::to_string(std::int64_t(best)))
                .Bind(5, lowest)
                .Bind(6, std::to_string(std::int64_t(lowest)))
                .Run();
    }
    t.Commit();
    // After the commit, so that whoever reads the list again on this call finds the new rows.
    RankingChanged(Ranking::HighScores, statistic);
    RankingChanged(Ranking::Players);
}

// Looks for the name and then the address, so a player with both taken is told of the name. Either
// early return rolls back a transaction that has written nothing.
CreatePlayerResult SqliteStorage::CreatePlayer(const PlayerRow& p, std::int64_t now) {
    Impl::Lease c(*_impl);
    Transaction t(*c);
    {
        // The column compares without regard to ASCII case, so "Ann" is taken once "ann" exists.
        // The block ends this statement before the next begins.
        Stmt s(*c, "SELECT 1 FROM players WHERE name = ?1");
        if (s.Bind(1, p.Name).Step()) return CreatePlayerResult::NameTaken;
    }
    // Players without an address don't clash with each other; the unique index leaves them out
    // too.
    if (!p.RegisteredTo.empty()) {
        Stmt s(*c, "SELECT 1 FROM players WHERE email = ?1");
        if (s.Bind(1, p.RegisteredTo).Step()) return CreatePlayerResult::EmailTaken;
    }
    Stmt insert(*c, _impl->insertPlayer.c_str());
    int column = 0;
    // The counter follows the placeholders from ?1, so the fields must come in the order of the
    // column list in insertPlayer. The next number is left for created_at.
    ForEachPlayerValue(p, PlayerField::Inserted, [&](const auto& v) { insert.Bind(++column, v); });
    int rc = insert.Bind(++column, now).Run();
    // The checks above ran in the same write transaction, so a constraint here is only the id.
    if (rc != SQLITE_OK) throw Error("storage: player insert refused");
    t.Commit();
    // Every player is in the player rankings, with whatever progress it starts with.
    RankingChanged(Ranking::Players);
    return CreatePlayerResult::Created;
}

// Finds the name in any ASCII case, as the column is declared NOCASE. The row is read before s
// goes, since its columns are gone after the reset.
std::optional<PlayerRow> SqliteStorage::FindPlayerByName(std::string_view name) {
    Impl::Lease c(*_impl);
    Stmt s(*c, _impl->byName.c_str());
    if (!s.Bind(1, name).Step()) return std::nullopt;
    return PlayerFromRow(s);
}

std::optional<PlayerRow> SqliteStorage::FindPlayerByEmail(std::string_view email) {
    Impl::Lease c(*_impl);
    Stmt s(*c, _impl->byEmail.c_str());
    if (!s.Bind(1, email).Step()) return std::nullopt;
    return PlayerFromRow(s);
}

// Writes the fields marked Progress and leaves the others as stored. An id that isn't there
// changes no row and is not reported.
void SqliteStorage::UpdateProgress(const PlayerRow& p) {
    Impl::Lease c(*_impl);
    Stmt update(*c, _impl->updateProgress.c_str());
    int column = 1;
    update.Bind(1, p.Id);
    // Starts at ?2, since ?1 is the id.
    ForEachPlayerValue(p, PlayerField::Progress, [&](const auto& v) { update.Bind(++column, v); });
    update.Run();
    RankingChanged(Ranking::Players);
}

// Replaces the whole stored text; it adds nothing to what was there, so the caller passes the full
// list.
void SqliteStorage::UpdatePreviousEvents(const std::string& playerId, const std::string& events) {
    Impl::Lease c(*_impl);
    Stmt(*c, "UPDATE players SET previous_events = ?2 WHERE id = ?1")
        .Bind(1, playerId)
        .Bind(2, events)
        .Run();
}

// One statement sets the new password and drops a temporary one, so there is no moment at which
// the new password and an old temporary one both work.
void SqliteStorage::SetPasswordHash(const std::string& playerId, const std::string& hash) {
    Impl::Lease c(*_impl);
    Stmt(*c,
         "UPDATE players SET password_hash = ?2, temp_password_hash = '', temp_password_expires = "
         "0 WHERE id = ?1")
        .Bind(1, playerId)
        .Bind(2, hash)
        .Run();
}

// The usual password stays as it is beside the temporary one. A second call replaces the first
// temporary password and its expiry.
void SqliteStorage::SetTempPassword(const std::string& playerId, const std::string& hash,
                                    std::int64_t expires) {
    Impl::Lease c(*_impl);
    Stmt(*c, "UPDATE players SET temp_password_hash = ?2, temp_password_expires = ?3 WHERE id = ?1")
        .Bind(1, playerId)
        .Bind(2, hash)
        .Bind(3, expires)
        .Run();
}

// Checks and clears in a single UPDATE, so when two calls bring the same hash at once, one of them
// gets true. A password whose expiry equals now is already too old.
bool SqliteStorage::TakeTempPassword(const std::string& playerId, const std::string& hash,
                                     std::int64_t now) {
    Impl::Lease c(*_impl);
    Stmt(*c,
         "UPDATE players SET temp_password_hash = '', temp_password_expires = 0 WHERE id = ?1 "
         "AND temp_password_hash = ?2 AND temp_password_hash <> '' AND temp_password_expires > ?3")
        .Bind(1, playerId)
        .Bind(2, hash)
        .Bind(3, now)
        .Run();
    // Counts the rows of this connection's last change. The lease keeps other threads' statements
    // off the connection until it has been read.
    return sqlite3_changes(c->db) == 1;
}

// The player's id is the table's primary key, so there is one session per player: a new login
// overwrites the token hash of the one before, which then no longer matches.
void SqliteStorage::ReplaceSession(const std::string& playerId, const std::string& tokenHash,
                                   std::int64_t now) {
    Impl::Lease c(*_impl);
    Stmt(*c,
         "INSERT INTO sessions (player_id, token_hash, created_at, last_seen) VALUES (?1, ?2, ?3, "
         "?3) "
         "ON CONFLICT (player_id) DO UPDATE SET token_hash = excluded.token_hash, created_at = "
         "excluded.created_at, "
         "last_seen = excluded.last_seen")
        .Bind(1, playerId)
        .Bind(2, tokenHash)
        .Bind(3, now)
        .Run();
}

// Gives back the stored hash and the time of last use without judging either; whether the session
// is still live is for the caller to decide.
std::optional<SessionRow> SqliteStorage::Session(const std::string& playerId) {
    Impl::Lease c(*_impl);
    Stmt s(*c, "SELECT token_hash, last_seen FROM sessions WHERE player_id = ?1");
    if (!s.Bind(1, playerId).Step()) return std::nullopt;
    return SessionRow{s.Text(0), s.Int(1)};
}

// The time moves forward only: a call that arrives late with an older time, or again with the same
// one, changes no row.
void SqliteStorage::TouchSession(const std::string& playerId, std::int64_t now) {
    Impl::Lease c(*_impl);
    Stmt(*c, "UPDATE sessions SET last_seen = ?2 WHERE player_id = ?1 AND last_seen < ?2")
        .Bind(1, playerId)
        .Bind(2, now)
        .Run();
}

// Stores an event and returns true while fewer than limit lie in the window; at the limit it
// returns false and stores nothing. With a limit of 5, the sixth event within the window is
// refused.
bool SqliteStorage::CountEvent(std::string_view kind, std::string_view key, std::int64_t now,
                               std::int64_t window, int limit) {
    if (limit <= 0) return false;
    Impl::Lease c(*_impl);
    // The write lock is taken at BEGIN, so the count and the insert see no other writer between.
    Transaction t(*c);
    // Drops what has left the window, so the count below needs no time condition. With now 1000
    // and a window of 60, an event at 940 goes and one at 941 stays.
    Stmt(*c, "DELETE FROM rate_events WHERE kind = ?1 AND key = ?2 AND at <= ?3")
        .Bind(1, kind)
        .Bind(2, key)
        .Bind(3, now - window)
        .Run();
    {
        Stmt s(*c, "SELECT count(*) FROM rate_events WHERE kind = ?1 AND key = ?2");
        s.Bind(1, kind).Bind(2, key).Step();
        // The return rolls back the deletion as well. Refused tries are not stored, so they don't
        // lengthen the wait.
        if (s.Int(0) >= limit) return false;
    }
    Stmt(*c, "INSERT INTO rate_events (kind, key, at) VALUES (?1, ?2, ?3)")
        .Bind(1, kind)
        .Bind(2, key)
        .Bind(3, now)
        .Run();
    // True for the first event stored after a start and for each 64th after that. This pruning
    // covers all kinds and keys, so it reaches back at least two days and spares events that a
    // longer window than this call's still counts.
    if (_impl->events++ % 64 == 0)
        Stmt(*c, "DELETE FROM rate_events WHERE at < ?1")
            .Bind(1, now - std::max(window, EVENT_KEEP_SECONDS))
            .Run();
    t.Commit();
    return true;
}

// Empties the count for one key, so its next event is the first again.
void SqliteStorage::ForgetEvents(std::string_view kind, std::string_view key) {
    Impl::Lease c(*_impl);
    Stmt(*c, "DELETE FROM rate_events WHERE kind = ?1 AND key = ?2")
        .Bind(1, kind)
        .Bind(2, key)
        .Run();
}

// Throws if no connection can be opened or the statement fails; returning at all is the good
// answer.
void SqliteStorage::Ping() {
    Impl::Lease c(*_impl);
    Stmt(*c, "SELECT 1").Step();
}

// Returns the player's game and whether it was created now. Looking and inserting share one write
// transaction, so two calls at once can't both find the game missing and both add it.
std::pair<MiniGameRow, bool> SqliteStorage::EnsureMiniGame(const std::string& playerId,
                                                           const std::string& name,
                                                           const std::string& lastLogin) {
    Impl::Lease c(*_impl);
    Transaction t(*c);
    auto read = [&]() -> std::optional<MiniGameRow> {
        Stmt s(*c,
               "SELECT id, player_id, name, last_login, score, lives, level FROM mini_games "
               "WHERE player_id = ?1 AND name = ?2");
        if (!s.Bind(1, playerId).Bind(2, name).Step()) return std::nullopt;
        return MiniGameFromRow(s);
    };
    if (auto existing = read()) {
        Stmt(*c, "UPDATE mini_games SET last_login = ?2 WHERE id = ?1")
            .Bind(1, existing->Id)
            .Bind(2, lastLogin)
            .Run();
        t.Commit();
        // The row was read before the update, so the new time is put in by hand.
        existing->LastLogin = lastLogin;
        return {*existing, false};
    }
    Stmt idStmt(*c, "SELECT lower(hex(randomblob(16)))");
    idStmt.Step();
    std::string hex = idStmt.Text(0);
    // Shapes 32 random hex digits as a version 4 UUID: digit 12 gives way to the version, 4, and
    // digit 16 to the variant, a. For example 00112233445566778899aabbccddeeff becomes
    // 00112233-4455-4677-a899-aabbccddeeff.
    std::string id = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-4" + hex.substr(13, 3) + "-a" +
                     hex.substr(17, 3) + "-" + hex.substr(20, 12);
    Stmt(*c, "INSERT INTO mini_games (id, player_id, name, last_login) VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, id)
        .Bind(2, playerId)
        .Bind(3, name)
        .Bind(4, lastLogin)
        .Run();
    t.Commit();
    // The members not given here take the struct's defaults while the stored row takes the
    // table's, so the two sets must agree.
    return {MiniGameRow{id, playerId, name, lastLogin}, true};
}

// Adds the score to the history and brings the player's best and lowest up to date in the same
// transaction, so the lists can't differ from the history.
void SqliteStorage::InsertHighScore(const std::string& playerId, const std::string& statistic,
                                    double score, const std::string& scoreText,
                                    const std::string& timeStamp, std::int64_t now) {
    Impl::Lease c(*_impl);
    Transaction t(*c);
    Stmt(
        *c,
        "INSERT INTO high_scores (player_id, statistic, score, score_text, time_stamp, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .Bind(1, playerId)
        .Bind(2, statistic)
        .Bind(3, score)
        .Bind(4, scoreText)
        .Bind(5, timeStamp)
        .Bind(6, now)
        .Run();
    // A first score is both highest and lowest. Later, plain names mean the stored row and
    // excluded the new one, and all the right-hand sides see the old values, so their order
    // doesn't matter. With 50 and 20 stored, 70 replaces the highest and its text and leaves the
    // lowest. An equal score keeps the earlier text.
    Stmt(*c,
         "INSERT INTO best_scores (statistic, player_id, highest, highest_text, lowest, "
         "lowest_text) "
         "VALUES (?1, ?2, ?3, ?4, ?3, ?4) ON CONFLICT (statistic, player_id) DO UPDATE SET "
         "highest_text = CASE WHEN excluded.highest > highest THEN excluded.highest_text ELSE "
         "highest_text END, "
         "highest = max(highest, excluded.highest), "
         "lowest_text = CASE WHEN excluded.lowest < lowest THEN excluded.lowest_text ELSE "
         "lowest_text END, "
         "lowest = min(lowest, excluded.lowest)")
        .Bind(1, statistic)
        .Bind(2, playerId)
        .Bind(3, score)
        .Bind(4, scoreText)
        .Run();
    t.Commit();
    RankingChanged(Ranking::HighScores, statistic);
}

// Reads best_scores, so a player appears once, with the text that came with the score and not a
// number formatted anew. The two directions are separate literals, each with its own cached
// statement.
std::vector<ScoreEntry> SqliteStorage::RankHighScores(const std::string& statistic, bool highest,
                                                      int limit) {
    Impl::Lease c(*_impl);
    // Ties keep the order of the index (player id): stable between calls.
    Stmt s(*c, highest ? "SELECT p.name, b.highest_text FROM best_scores b JOIN players p ON p.id "
                         "= b.player_id "
                         "WHERE b.statistic = ?1 ORDER BY b.highest DESC LIMIT ?2"
                       : "SELECT p.name, b.lowest_text FROM best_scores b JOIN players p ON p.id = "
                         "b.player_id "
                         "WHERE b.statistic = ?1 ORDER BY b.lowest ASC LIMIT ?2");
    s.Bind(1, statistic).Bind(2, limit);
    std::vector<ScoreEntry> out;
    while (s.Step()) out.push_back(ScoreFromRow(s));
    return out;
}

std::vector<ScoreEntry> SqliteStorage::RankPlayers(PlayerColumn column, bool highest, int limit) {
    int i = int(column);
    // Checked before it is used as an index: a column that has no ranking is refused instead of
    // reading past the array.
    if (i < 0 || i >= PLAYER_RANKINGS) throw Error("storage: unknown column");
    Impl::Lease c(*_impl);
    Stmt s(*c, _impl->rankPlayers[std::size_t(i)][highest ? 0 : 1].c_str());
    s.Bind(1, limit);
    std::vector<ScoreEntry> out;
    while (s.Step()) out.push_back({s.Text(0), std::to_string(s.Int(1))});
    return out;
}

// Keeps a row for each point and a running total beside it; the transaction makes both happen or
// neither.
void SqliteStorage::InsertZorbitPoint(const std::string& playerId, const std::string& gameId,
                                      const std::string& timeStamp, std::int64_t now) {
    Impl::Lease c(*_impl);
    Transaction t(*c);
    Stmt(*c,
         "INSERT INTO zorbit_points (player_id, game_id, time_stamp, created_at) VALUES (?1, ?2, "
         "?3, ?4)")
        .Bind(1, playerId)
        .Bind(2, gameId)
        .Bind(3, timeStamp)
        .Bind(4, now)
        .Run();
    // The first point in a game creates the total at 1, and later ones add to it.
    Stmt(*c,
         "INSERT INTO zorbit_totals (game_id, player_id, points) VALUES (?1, ?2, 1) "
         "ON CONFLICT (game_id, player_id) DO UPDATE SET points = points + 1")
        .Bind(1, gameId)
        .Bind(2, playerId)
        .Run();
    t.Commit();
    RankingChanged(Ranking::ZorbitPoints, gameId);
}

// Reads the totals kept by InsertZorbitPoint, so no points are counted at the time of asking.
std::vector<ScoreEntry> SqliteStorage::RankZorbitPoints(const std::string& gameId, int limit) {
    Impl::Lease c(*_impl);
    Stmt s(*c,
           "SELECT p.name, z.points FROM zorbit_totals z JOIN players p ON p.id = z.player_id "
           "WHERE z.game_id = ?1 ORDER BY z.points DESC LIMIT ?2");
    s.Bind(1, gameId).Bind(2, limit);
    std::vector<ScoreEntry> out;
    while (s.Step()) out.push_back({s.Text(0), std::to_string(s.Int(1))});
    return out;
}

void SqliteStorage::RecordGuestLogin(const std::string& machineName, const std::string& version,
                                     const std::string& address, std::int64_t now) {
    Impl::Lease c(*_impl);
    Stmt(*c,
         "INSERT INTO guest_logins (machine_name, version, address, at) VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, machineName)
        .Bind(2, version)
        .Bind(3, address)
        .Bind(4, now)
        .Run();
}

// Keeps the answer with the check: accepted is stored as 1 or 0, so refused versions are on record
// too.
void SqliteStorage::RecordVersionCheck(const std::string& address, const std::string& platform,
                                       const std::string& version, bool accepted,
                                       std::int64_t now) {
    Impl::Lease c(*_impl);
    Stmt(*c,
         "INSERT INTO version_checks (address, platform, version, accepted, at) VALUES (?1, ?2, "
         "?3, ?4, ?5)")
        .Bind(1, address)
        .Bind(2, platform)
        .Bind(3, version)
        .Bind(4, accepted)
        .Bind(5, now)
        .Run();
}

// Stores the mail for later sending and returns its id, which the two Mark methods take. With
// sent_at left NULL, it counts as pending.
std::int64_t SqliteStorage::QueueMail(const MailRow& m, std::int64_t now) {
    Impl::Lease c(*_impl);
    Stmt(*c,
         "INSERT INTO outbox (to_address, reply_to, subject, body, sensitive, created_at, sender) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .Bind(1, m.To)
        .Bind(2, m.ReplyTo)
        .Bind(3, m.Subject)
        .Bind(4, m.Body)
        .Bind(5, m.Sensitive)
        .Bind(6, now)
        .Bind(7, m.Sender)
        .Run();
    // The last id is kept per connection, so inserts by other threads can't slip in between while
    // the lease is held.
    return sqlite3_last_insert_rowid(c->db);
}

// Lists unsent mail, oldest first, without claiming it: the same mail is returned again until it
// is marked sent or has used up its tries. With maxAttempts 3, mail tried 0, 1 or 2 times is
// included. A caller that names a sender gets that sender's mail and mail that names none; a
// caller that names none gets all.
std::vector<MailRow> SqliteStorage::PendingMail(int maxAttempts, int limit,
                                                std::string_view sender) {
    Impl::Lease c(*_impl);
    Stmt s(
        *c,
        "SELECT id, to_address, reply_to, subject, body, sensitive, attempts, sender FROM outbox "
        "WHERE sent_at IS NULL AND attempts < ?1 AND (?3 = '' OR sender IN ('', ?3)) "
        "ORDER BY id LIMIT ?2");
    s.Bind(1, maxAttempts).Bind(2, limit).Bind(3, sender);
    std::vector<MailRow> out;
    while (s.Step()) out.push_back(MailFromRow(s));
    return out;
}

// The successful try counts as an attempt too. A sensitive body is wiped in the same statement, so
// it isn't kept once sent, while other bodies stay.
void SqliteStorage::MarkMailSent(std::int64_t id, std::int64_t now) {
    Impl::Lease c(*_impl);
    Stmt(*c,
         "UPDATE outbox SET sent_at = ?2, attempts = attempts + 1, last_error = '', "
         "body = CASE WHEN sensitive THEN '' ELSE body END WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, now)
        .Run();
}

// Leaves sent_at NULL and the body in place, even a sensitive one, since another try needs it. The
// raised count is what ends the tries in PendingMail.
void SqliteStorage::MarkMailFailed(std::int64_t id, const std::string& error) {
    Impl::Lease c(*_impl);
    Stmt(*c, "UPDATE outbox SET attempts = attempts + 1, last_error = ?2 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, error)
        .Run();
}

// Records what is known about the file, not its contents. The name it is stored under is unique in
// the table; the client's own name for it may repeat.
void SqliteStorage::RecordUpload(const UploadRow& u, std::int64_t now) {
    Impl::Lease c(*_impl);
    Stmt(*c,
         "INSERT INTO uploads (player_id, stored_name, client_filename, size, created_at) VALUES "
         "(?1, ?2, ?3, ?4, ?5)")
        .Bind(1, u.PlayerId)
        .Bind(2, u.StoredName)
        .Bind(3, u.ClientFilename)
        .Bind(4, u.Size)
        .Bind(5, now)
        .Run();
}

}  // namespace service
