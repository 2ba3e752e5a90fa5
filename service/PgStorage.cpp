#include "service/PgStorage.h"

#include <libpq-fe.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "service/Records.h"

namespace service {
namespace {

// The same versions as the SQLite file's: entry i brings the schema from i to i + 1. Never edit
// one that has shipped.
const char* const MIGRATIONS[] = {
    R"sql(
CREATE TABLE players (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT NOT NULL,
    version TEXT NOT NULL DEFAULT '',
    last_action_time TEXT NOT NULL,
    current_event TEXT NOT NULL,
    dialog_location BIGINT NOT NULL DEFAULT 0,
    game_start_time TEXT NOT NULL DEFAULT 'null',
    credits BIGINT NOT NULL DEFAULT 0,
    rnd BIGINT NOT NULL DEFAULT 0,
    reputation BIGINT NOT NULL DEFAULT 0,
    experience BIGINT NOT NULL DEFAULT 0,
    launch_difficulty BIGINT NOT NULL DEFAULT 0,
    previous_events TEXT NOT NULL DEFAULT '[]',
    unlocked_objects TEXT NOT NULL DEFAULT '[]',
    password_hash TEXT NOT NULL,
    temp_password_hash TEXT NOT NULL DEFAULT '',
    temp_password_expires BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX players_name ON players (lower(name));
CREATE UNIQUE INDEX players_email ON players (lower(email)) WHERE email <> '';
CREATE INDEX players_credits ON players (credits, id);
CREATE INDEX players_reputation ON players (reputation, id);
CREATE INDEX players_rnd ON players (rnd, id);
CREATE INDEX players_experience ON players (experience, id);
CREATE INDEX players_launch_difficulty ON players (launch_difficulty, id);

CREATE TABLE sessions (
    player_id TEXT PRIMARY KEY REFERENCES players(id) ON DELETE CASCADE,
    token_hash TEXT NOT NULL,
    created_at BIGINT NOT NULL
);

CREATE TABLE failed_logins (
    name TEXT NOT NULL,
    at BIGINT NOT NULL
);

CREATE TABLE mini_games (
    id TEXT PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    last_login TEXT NOT NULL,
    score BIGINT NOT NULL DEFAULT 0,
    lives BIGINT NOT NULL DEFAULT 5,
    level BIGINT NOT NULL DEFAULT 0,
    UNIQUE (player_id, name)
);

CREATE TABLE high_scores (
    id BIGSERIAL PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    statistic TEXT NOT NULL,
    score DOUBLE PRECISION NOT NULL,
    score_text TEXT NOT NULL,
    time_stamp TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX high_scores_player ON high_scores (player_id, statistic);

-- Each player's best and lowest entry per statistic, kept on insert so lists read ten index rows.
CREATE TABLE best_scores (
    statistic TEXT NOT NULL,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    highest DOUBLE PRECISION NOT NULL,
    highest_text TEXT NOT NULL,
    lowest DOUBLE PRECISION NOT NULL,
    lowest_text TEXT NOT NULL,
    PRIMARY KEY (statistic, player_id)
);
CREATE INDEX best_scores_highest ON best_scores (statistic, highest DESC, player_id);
CREATE INDEX best_scores_lowest ON best_scores (statistic, lowest, player_id);

CREATE TABLE zorbit_points (
    id BIGSERIAL PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    game_id TEXT NOT NULL,
    time_stamp TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE zorbit_totals (
    game_id TEXT NOT NULL,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    points BIGINT NOT NULL,
    PRIMARY KEY (game_id, player_id)
);
CREATE INDEX zorbit_totals_points ON zorbit_totals (game_id, points DESC, player_id);

CREATE TABLE guest_logins (
    id BIGSERIAL PRIMARY KEY,
    machine_name TEXT NOT NULL,
    version TEXT NOT NULL,
    address TEXT NOT NULL,
    at BIGINT NOT NULL
);
CREATE TABLE version_checks (
    id BIGSERIAL PRIMARY KEY,
    address TEXT NOT NULL,
    platform TEXT NOT NULL,
    version TEXT NOT NULL,
    accepted BOOLEAN NOT NULL,
    at BIGINT NOT NULL
);
CREATE TABLE outbox (
    id BIGSERIAL PRIMARY KEY,
    to_address TEXT NOT NULL,
    reply_to TEXT NOT NULL,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    sensitive BOOLEAN NOT NULL DEFAULT false,
    created_at BIGINT NOT NULL,
    sent_at BIGINT,
    attempts INTEGER NOT NULL DEFAULT 0,
    last_error TEXT NOT NULL DEFAULT ''
);
CREATE INDEX outbox_pending ON outbox (id) WHERE sent_at IS NULL;
CREATE TABLE uploads (
    id BIGSERIAL PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    stored_name TEXT NOT NULL UNIQUE,
    client_filename TEXT NOT NULL,
    size BIGINT NOT NULL,
    created_at BIGINT NOT NULL
);
)sql",
    R"sql(
ALTER TABLE sessions ADD COLUMN last_seen BIGINT NOT NULL DEFAULT 0;
UPDATE sessions SET last_seen = created_at;
)sql",
    // Limits as one row per key holding the times of its recent events, updated under the row's
    // lock; mail a given process must send itself, and which process is sending a row now.
    R"sql(
CREATE TABLE rate_events (
    kind TEXT NOT NULL,
    key TEXT NOT NULL,
    events BIGINT[] NOT NULL,
    PRIMARY KEY (kind, key)
);
DROP TABLE failed_logins;
ALTER TABLE outbox ADD COLUMN sender TEXT NOT NULL DEFAULT '';
ALTER TABLE outbox ADD COLUMN claimed_until BIGINT NOT NULL DEFAULT 0;
)sql",
    // Keys whose events are long past are dropped now and then: names tried once stay no longer.
    R"sql(
CREATE INDEX rate_events_last ON rate_events ((events[cardinality(events)]));
)sql",
    // Each ranked list's count of committed changes, which every process reads with the list to
    // know whether the answer it keeps still stands. Spread over a few rows per list, so that
    // writers of one list do not queue on a single row; the count is their sum.
    R"sql(
CREATE TABLE ranking_changes (
    kind SMALLINT NOT NULL,
    key TEXT NOT NULL,
    shard SMALLINT NOT NULL,
    changes BIGINT NOT NULL,
    PRIMARY KEY (kind, key, shard)
);
)sql",
    // Every change of a count is announced to the processes listening, as it commits, so that
    // they can answer from memory between changes. A key too long for an announcement stands
    // for every list of its kind.
    R"sql(
CREATE FUNCTION ranking_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('vantor_rankings', CASE WHEN octet_length(NEW.key) <= 1000
        THEN NEW.kind || ':' || NEW.key ELSE NEW.kind::text END);
    RETURN NULL;
END $$;
CREATE TRIGGER ranking_changed AFTER INSERT OR UPDATE ON ranking_changes
    FOR EACH ROW EXECUTE FUNCTION ranking_changed();
)sql",
};

// Events older than this serve no limit (every window is shorter) and are pruned.
constexpr std::int64_t EVENT_KEEP_SECONDS = 2 * 24 * 3600;

// A list's change count is spread over this many rows.
constexpr int CHANGE_SHARDS = 8;

// A statement's WITH part that counts one change of the lists of `kind` under the key `key` (a
// parameter, or '' for every list of the kind), in the same transaction as the change itself.
std::string CountChange(Ranking kind, const char* key) {
    return "changed AS (INSERT INTO ranking_changes AS c (kind, key, shard, changes) VALUES (" +
           std::to_string(int(kind)) + ", " + key + ", floor(random() * " +
           std::to_string(CHANGE_SHARDS) +
           ")::smallint, 1) ON CONFLICT (kind, key, shard) DO UPDATE SET changes = c.changes + 1)";
}

// Any number: the lock that lets one process at a time migrate.
constexpr long long MIGRATION_LOCK = 0x56414e544f52;  // "VANTOR"
// A sending process holds its mail this long before another may try it.
constexpr int MAIL_CLAIM_SECONDS = 900;

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A parameter as libpq's text form.
struct Param {
    std::string text;
    Param(std::string_view v) : text(v) {}
    Param(const std::string& v) : text(v) {}
    Param(const char* v) : text(v) {}
    Param(std::int64_t v) : text(std::to_string(v)) {}
    Param(int v) : text(std::to_string(v)) {}
    Param(bool v) : text(v ? "true" : "false") {}
    Param(double v) {
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        text.assign(buf, end);
    }
};

class Result {
public:
    explicit Result(PGresult* r) : _r(r) {}
    ~Result() {
        if (_r) PQclear(_r);
    }
    Result(Result&& o) noexcept : _r(std::exchange(o._r, nullptr)) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int Rows() const { return PQntuples(_r); }
    std::string Text(int row, int col) const {
        return std::string(PQgetvalue(_r, row, col), std::size_t(PQgetlength(_r, row, col)));
    }
    std::int64_t Int(int row, int col) const {
        std::int64_t v = 0;
        const char* t = PQgetvalue(_r, row, col);
        std::from_chars(t, t + PQgetlength(_r, row, col), v);
        return v;
    }
    bool Bool(int row, int col) const { return PQgetvalue(_r, row, col)[0] == 't'; }
    bool Null(int row, int col) const { return PQgetisnull(_r, row, col) != 0; }
    // Rows changed by an INSERT, UPDATE or DELETE.
    int Changed() const { return std::atoi(PQcmdTuples(_r)); }

private:
    PGresult* _r;
};

// Raised for a unique-key refusal, with the name of the index that refused.
struct UniqueViolation {
    std::string constraint;
};

// One connection and the statements prepared on it.
struct Connection {
    PGconn* pg = nullptr;
    std::unordered_map<const char*, std::string> prepared;

    ~Connection() {
        if (pg) PQfinish(pg);
    }
    bool Broken() const { return !pg || PQstatus(pg) != CONNECTION_OK; }

    [[noreturn]] void Fail(const char* what, PGresult* r = nullptr) {
        std::string msg = r ? PQresultErrorMessage(r) : PQerrorMessage(pg);
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        if (r) PQclear(r);
        throw Error(std::string("storage: ") + what + ": " + msg);
    }

    void Exec(const char* sql) {
        PGresult* r = PQexec(pg, sql);
        auto status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail("exec", r);
        PQclear(r);
    }

    // Runs a statement prepared on this connection on its first use; values are never part of
    // the statement's text.
    Result Run(const char* sql, std::initializer_list<Param> params) {
        return Run(sql, params.begin(), params.size());
    }
    Result Run(const char* sql, const std::vector<Param>& params) {
        return Run(sql, params.data(), params.size());
    }
    Result Run(const char* sql, const Param* params, std::size_t count) {
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            std::string name = "s" + std::to_string(prepared.size());
            PGresult* r = PQprepare(pg, name.c_str(), sql, int(count), nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) Fail("prepare", r);
            PQclear(r);
            it = prepared.emplace(sql, std::move(name)).first;
        }
        const char* values[24];
        if (count > std::size(values)) throw Error("storage: too many parameters");
        int n = 0;
        for (const Param& p : std::span(params, count)) {
            // libpq's text form ends at a NUL: refuse rather than store a cut value.
            if (p.text.find('\0') != std::string::npos) throw Error("storage: NUL in a value");
            values[n++] = p.text.c_str();
        }
        PGresult* r = PQexecPrepared(pg, it->second.c_str(), n, values, nullptr, nullptr, 0);
        auto status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Result(r);
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        if (state && std::strcmp(state, "23505") == 0) {
            const char* c = PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME);
            UniqueViolation v{c ? c : ""};
            PQclear(r);
            throw v;
        }
        Fail("query", r);
    }
};

// Whether an idle connection may still be open. An idle connection has nothing to read: what
// comes is the server's farewell or the end of the socket (a backend ended by a restart of the
// server, or a server gone), so any of it means the connection is done with.
bool StillOpen(const Connection& c) {
    if (c.Broken()) return false;
    pollfd p{PQsocket(c.pg), POLLIN, 0};
    int n;
    while ((n = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    return n == 0;
}

// The other processes' ranked writes, heard on a connection of its own that listens for their
// announcements. The server hands a listening connection every announcement committed before
// it answers a query that connection sent later, so an empty query sent after a request came
// and answered means every write acknowledged before the request has been heard. A request
// sends that query when none is under way; those that come while one is wait for the next, sent
// as soon as that one is answered, which answers for all of them. A thread of its own reads the
// connection (announcements as they come, answers the moment they arrive) and wakes only the
// requests the answer was for: each query has its own place to wait, so those waiting for the
// next one sleep on. It listens again when the connection is lost.
class Listener {
public:
    using Connect = std::function<std::unique_ptr<Connection>()>;
    using Tell = std::function<void(Ranking kind, std::string_view key)>;

    Listener(Connect connect, Tell tell) : _connect(std::move(connect)), _tell(std::move(tell)) {
        _wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (_wake < 0) throw Error("storage: can't make an event for the listener");
        _thread = std::thread([this] { Run(); });
    }
    ~Listener() {
        Stop();
        ::close(_wake);
    }

    void Stop() {
        {
            std::lock_guard lock(_mutex);
            if (_stop) return;
            _stop = true;
            // Waiting requests give up as on a lost connection.
            ++_losses;
            WakeAll();
            Poke();
        }
        _thread.join();
    }

    // True once every announcement committed before the call has been told.
    bool CatchUp() {
        std::uint64_t wanted, losses;
        {
            std::lock_guard lock(_mutex);
            if (!_c || _stop) return false;
            losses = _losses;
            // The first query sent from now on answers for this request.
            wanted = _sent + 1;
            if (!_querying) {
                if (!Ask()) return false;
            } else {
                _more = true;
            }
        }
        // Waited for without the lock, which the reading thread wants the moment it wakes us.
        const auto deadline = std::chrono::steady_clock::now() + ANSWER_WAIT;
        std::atomic<std::uint32_t>& told = _told[wanted % 2];
        for (;;) {
            const std::uint32_t seen = told.load(std::memory_order_acquire);
            if (_lossesSeen.load(std::memory_order_acquire) != losses) return false;
            if (_answeredSeen.load(std::memory_order_acquire) >= wanted) break;
            auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return false;
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timespec wait{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
            ::syscall(SYS_futex, &told, FUTEX_WAIT_PRIVATE, seen, &wait, nullptr, 0);
        }
        return _lossesSeen.load(std::memory_order_acquire) == losses;
    }

    // The connection is up now (for tests: a kill of the server's side of it is noticed).
    bool Listening() {
        std::lock_guard lock(_mutex);
        return _c != nullptr;
    }

private:
    // Longer than any answer from a working server: a request past it reads the counts instead.
    static constexpr auto ANSWER_WAIT = std::chrono::seconds(2);
    static constexpr auto RETRY = std::chrono::seconds(1);

    // Under the lock: sends the next query, for every request that came before it.
    bool Ask() {
        int flushed = PQsendQuery(_c->pg, "") == 1 ? PQflush(_c->pg) : -1;
        if (flushed < 0) {
            Lost();
            return false;
        }
        ++_sent;
        _querying = true;
        _more = false;
        // The reading thread sends the rest once the socket takes it.
        if (flushed == 1) Poke();
        return true;
    }

    void Poke() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(_wake, &one, sizeof one);
    }

    // Under the lock: what has come on the connection, announcements told; the query under way
    // answered when its end came.
    void Read() {
        if (!_c) return;
        if (PQflush(_c->pg) < 0 || PQconsumeInput(_c->pg) != 1 ||
            PQstatus(_c->pg) != CONNECTION_OK) {
            Lost();
            return;
        }
        // Only the empty query's own answer counts; an error (the server ending the connection)
        // answers nothing.
        bool answered = false, failed = false;
        while (_querying && PQisBusy(_c->pg) == 0) {
            PGresult* r = PQgetResult(_c->pg);
            if (!r) {
                answered = true;
                break;
            }
            failed = failed || PQresultStatus(r) != PGRES_EMPTY_QUERY;
            PQclear(r);
        }
        // Announcements come before the end of the query: all of them are read by now.
        while (PGnotify* n = PQnotifies(_c->pg)) {
            Told(n->extra);
            PQfreemem(n);
        }
        if (failed) {
            Lost();
            return;
        }
        if (!answered) return;
        _querying = false;
        _answered = _sent;
        Wake(_answered);
        // The next query goes at once for those who came meanwhile.
        if (_more) Ask();
    }

    // Under the lock: what was kept may have missed announcements from now on.
    void Lost() {
        _c.reset();
        ++_losses;
        _querying = _more = false;
        _answered = _sent;
        WakeAll();
    }

    // Under the lock: wakes the requests waiting for query `query`, and only them.
    void Wake(std::uint64_t query) {
        _lossesSeen.store(_losses, std::memory_order_release);
        _answeredSeen.store(_answered, std::memory_order_release);
        std::atomic<std::uint32_t>& told = _told[query % 2];
        told.fetch_add(1, std::memory_order_release);
        ::syscall(SYS_futex, &told, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
    void WakeAll() {
        Wake(_sent);
        Wake(_sent + 1);
    }

    void Told(const char* payload) {
        std::string_view text(payload);
        int kind = text.size() == 1 || (text.size() > 1 && text[1] == ':') ? text[0] - '0' : -1;
        std::string_view key = text.size() > 1 ? text.substr(2) : std::string_view();
        if (kind < 0 || kind > int(Ranking::ZorbitPoints)) {
            TellAll();
            return;
        }
        _tell(Ranking(kind), key);
    }
    void TellAll() {
        for (Ranking kind : {Ranking::HighScores, Ranking::Players, Ranking::ZorbitPoints})
            _tell(kind, {});
    }

    // Connects and listens; announcements missed while it was not listening count as a change
    // of every list.
    void Open(std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        std::unique_ptr<Connection> c;
        try {
            c = _connect();
            c->Exec("LISTEN vantor_rankings");
            if (PQsetnonblocking(c->pg, 1) != 0) c.reset();
        } catch (const std::exception&) {
            c.reset();
        }
        lock.lock();
        if (!c) {
            lock.unlock();
            pollfd p{_wake, POLLIN, 0};
            ::poll(&p, 1, int(std::chrono::milliseconds(RETRY).count()));
            lock.lock();
            Drain();
            return;
        }
        TellAll();
        _c = std::move(c);
    }

    void Drain() {
        std::uint64_t n;
        while (::read(_wake, &n, sizeof n) > 0) {
        }
    }

    void Run() {
        std::unique_lock lock(_mutex);
        while (!_stop) {
            if (!_c) {
                Open(lock);
                continue;
            }
            // Requests send on the connection meanwhile; what is left of a query goes from here.
            pollfd p[2] = {
                {PQsocket(_c->pg), short(POLLIN | (PQflush(_c->pg) == 1 ? POLLOUT : 0)), 0},
                {_wake, POLLIN, 0}};
            lock.unlock();
            int n;
            while ((n = ::poll(p, 2, -1)) < 0 && errno == EINTR) {
            }
            lock.lock();
            if (p[1].revents) Drain();
            if (n > 0 && p[0].revents) Read();
        }
    }

    Connect _connect;
    Tell _tell;
    std::mutex _mutex;
    // Per query, by its number's parity (at most the one under way and the next are waited
    // for): bumped when it is answered, a word to sleep on until then.
    std::atomic<std::uint32_t> _told[2] = {0, 0};
    // What the lock guards below, for requests that wait without it.
    std::atomic<std::uint64_t> _answeredSeen{0}, _lossesSeen{0};
    std::unique_ptr<Connection> _c;  // none while not listening
    int _wake = -1;                  // wakes the reading thread: a stop, or a query to flush
    bool _querying = false;
    bool _more = false;  // requests wait for the query after the one under way
    bool _stop = false;
    // Queries sent and answered (or given up with the connection).
    std::uint64_t _sent = 0, _answered = 0;
    std::uint64_t _losses = 0;
    std::thread _thread;
};

// BEGIN ... COMMIT, rolled back when left by an exception.
class Transaction {
public:
    explicit Transaction(Connection& c) : _c(c) { _c.Exec("BEGIN"); }
    ~Transaction() {
        if (!_done && !_c.Broken()) PQclear(PQexec(_c.pg, "ROLLBACK"));
    }
    void Commit() {
        _c.Exec("COMMIT");
        _done = true;
    }

private:
    Connection& _c;
    bool _done = false;
};

// One row of a result, read as the shared row readers read a row.
struct RowOf {
    const Result& result;
    int row = 0;
    std::string Text(int col) const { return result.Text(row, col); }
    std::int64_t Int(int col) const { return result.Int(row, col); }
};

// The length of the lists read with their change counts (the lists the service answers with).
constexpr int COUNTED_LIST_LENGTH = 10;

// "WITH <count the change> <statement>": the change and its count commit together.
std::string Counting(Ranking kind, const char* key, const std::string& statement) {
    return "WITH " + CountChange(kind, key) + " " + statement;
}

// A ranked list read with its change count in one statement: the list's rows (name, score and
// the sort keys o1, o2; `list` without its LIMIT) only when the count is not $2, which leaves
// one row of nulls.
std::string CountedList(Ranking kind, const char* key, const std::string& list, const char* order) {
    return "WITH v AS (SELECT coalesce(sum(changes), 0)::bigint AS n FROM ranking_changes "
           "WHERE kind = " +
           std::to_string(int(kind)) + " AND key = " + key +
           ") SELECT v.n, l.name, l.score FROM v LEFT JOIN LATERAL (" + list + " LIMIT " +
           std::to_string(COUNTED_LIST_LENGTH) + ") l ON true ORDER BY " + order;
}

// The statements built from the field table and the change count, once (prepared statements
// are known by their text's address).
struct Statements {
    std::string byName =
        "SELECT " + PlayerColumnList() + " FROM players WHERE lower(name) = lower($1)";
    std::string byEmail = "SELECT " + PlayerColumnList() +
                          " FROM players WHERE lower(email) = lower($1) AND email <> ''";
    std::string insert =
        Counting(Ranking::Players, "''",
                 "INSERT INTO players (" + PlayerColumnList(PlayerField::Inserted) +
                     ", created_at) VALUES (" +
                     Placeholders('$', 1, PlayerFieldCount(PlayerField::Inserted) + 1) + ")");
    std::string updateProgress =
        Counting(Ranking::Players, "''",
                 "UPDATE players SET " + PlayerAssignments(PlayerField::Progress, '$', 2) +
                     " WHERE id = $1");
    // The entry and the player's best in one statement, so one transaction.
    std::string insertHighScore = Counting(
        Ranking::HighScores, "$2",
        ", entry AS (INSERT INTO high_scores (player_id, statistic, score, score_text, "
        "time_stamp, created_at) VALUES ($1, $2, $3::float8, $4, $5, $6)) "
        "INSERT INTO best_scores AS b (statistic, player_id, highest, highest_text, lowest, "
        "lowest_text) VALUES ($2, $1, $3::float8, $4, $3::float8, $4) "
        "ON CONFLICT (statistic, player_id) DO UPDATE SET "
        "highest_text = CASE WHEN excluded.highest > b.highest THEN excluded.highest_text "
        "ELSE b.highest_text END, highest = greatest(b.highest, excluded.highest), "
        "lowest_text = CASE WHEN excluded.lowest < b.lowest THEN excluded.lowest_text "
        "ELSE b.lowest_text END, lowest = least(b.lowest, excluded.lowest)");
    std::string insertZorbitPoint = Counting(
        Ranking::ZorbitPoints, "$2",
        ", point AS (INSERT INTO zorbit_points (player_id, game_id, time_stamp, created_at) "
        "VALUES ($1, $2, $3, $4)) "
        "INSERT INTO zorbit_totals AS z (game_id, player_id, points) VALUES ($2, $1, 1) "
        "ON CONFLICT (game_id, player_id) DO UPDATE SET points = z.points + 1");

    // Ties in player id order, as the SQLite file's index gives them.
    std::string highest =
        "SELECT p.name, b.highest_text FROM best_scores b JOIN players p ON p.id = b.player_id "
        "WHERE b.statistic = $1 ORDER BY b.highest DESC, b.player_id LIMIT $2";
    std::string lowest =
        "SELECT p.name, b.lowest_text FROM best_scores b JOIN players p ON p.id = b.player_id "
        "WHERE b.statistic = $1 ORDER BY b.lowest, b.player_id LIMIT $2";
    std::string zorbit =
        "SELECT p.name, z.points FROM zorbit_totals z JOIN players p ON p.id = z.player_id "
        "WHERE z.game_id = $1 ORDER BY z.points DESC, z.player_id LIMIT $2";
    // Per ranking, highest first and lowest first; the column is the field table's, never the
    // request's.
    std::array<std::array<std::string, 2>, PLAYER_RANKINGS> rank;

    // The same lists with their change counts: $1 the key, $2 the count known. Their length is
    // part of the text: with it a parameter, the server's plan for any length looks so costly
    // that it plans every call afresh, which takes several times as long as running it.
    std::array<std::string, 2> countedHighScores = {
        CountedList(Ranking::HighScores, "$1",
                    "SELECT p.name, b.highest_text AS score, b.highest AS o1, b.player_id AS o2 "
                    "FROM best_scores b JOIN players p ON p.id = b.player_id "
                    "WHERE b.statistic = $1 AND v.n <> $2 ORDER BY b.highest DESC, b.player_id",
                    "l.o1 DESC, l.o2"),
        CountedList(Ranking::HighScores, "$1",
                    "SELECT p.name, b.lowest_text AS score, b.lowest AS o1, b.player_id AS o2 "
                    "FROM best_scores b JOIN players p ON p.id = b.player_id "
                    "WHERE b.statistic = $1 AND v.n <> $2 ORDER BY b.lowest, b.player_id",
                    "l.o1, l.o2")};
    std::string countedZorbit =
        CountedList(Ranking::ZorbitPoints, "$1",
                    "SELECT p.name, z.points::text AS score, z.points AS o1, z.player_id AS o2 "
                    "FROM zorbit_totals z JOIN players p ON p.id = z.player_id "
                    "WHERE z.game_id = $1 AND v.n <> $2 ORDER BY z.points DESC, z.player_id",
                    "l.o1 DESC, l.o2");
    // $1 is '' here: one count for every player list.
    std::array<std::array<std::string, 2>, PLAYER_RANKINGS> countedPlayers;

    Statements() {
        for (int i = 0; i < PLAYER_RANKINGS; ++i) {
            std::string column(RankedField(PlayerColumn(i)).column);
            rank[i][0] = "SELECT name, " + column + " FROM players ORDER BY " + column +
                         " DESC, id DESC LIMIT $1";
            rank[i][1] =
                "SELECT name, " + column + " FROM players ORDER BY " + column + ", id LIMIT $1";
            std::string select = "SELECT name, " + column + "::text AS score, " + column +
                                 " AS o1, id AS o2 " + "FROM players WHERE v.n <> $2 ORDER BY " +
                                 column;
            countedPlayers[i][0] = CountedList(Ranking::Players, "$1", select + " DESC, id DESC",
                                               "l.o1 DESC, l.o2 DESC");
            countedPlayers[i][1] =
                CountedList(Ranking::Players, "$1", select + ", id", "l.o1, l.o2");
        }
    }
};

const Statements& Sql() {
    static const Statements statements;
    return statements;
}

std::vector<ScoreEntry> Entries(const Result& r) {
    std::vector<ScoreEntry> out;
    out.reserve(std::size_t(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i) out.push_back(ScoreFromRow(RowOf{r, i}));
    return out;
}

}  // namespace

bool IsPostgresUrl(std::string_view url) {
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::string RedactedDatabaseUrl(std::string_view url) {
    std::string out(url);
    // URL form: scheme://user:password@host...
    auto scheme = out.find("://");
    if (scheme != std::string::npos) {
        auto at = out.find('@', scheme + 3);
        auto colon = out.find(':', scheme + 3);
        if (at != std::string::npos && colon != std::string::npos && colon < at)
            out.replace(colon + 1, at - colon - 1, "***");
    }
    // password=... as a query parameter or a key=value word.
    for (std::size_t pos = 0; (pos = out.find("password=", pos)) != std::string::npos;) {
        std::size_t start = pos + 9;
        std::size_t end = out.find_first_of("& ", start);
        if (end == std::string::npos) end = out.size();
        out.replace(start, end - start, "***");
        pos = start + 3;
    }
    return out;
}

struct PgStorage::Impl {
    std::string url;
    std::unique_ptr<Listener> listener;
    std::atomic<std::uint64_t> events{0};
    int max = 1;
    mutable std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<Connection>> idle;
    int open = 0;  // connections lent out or idle
    std::uint64_t waits = 0;
    bool closed = false;

    std::unique_ptr<Connection> Connect() {
        auto c = std::make_unique<Connection>();
        // A server that does not answer fails the call within seconds rather than hanging a
        // serving thread; the URL's own connect_timeout wins.
        const char* keys[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {"10", url.c_str(), nullptr};
        c->pg = PQconnectdbParams(keys, values, 1);
        if (c->Broken()) {
            std::string msg = c->pg ? PQerrorMessage(c->pg) : "out of memory";
            while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
            throw Error("storage: can't connect to " + RedactedDatabaseUrl(url) + ": " + msg);
        }
        // Quiet the server's notices (they would go to standard error unformatted).
        PQsetNoticeProcessor(
            c->pg, [](void*, const char*) {}, nullptr);
        c->Exec("SET client_encoding = 'UTF8'");
        return c;
    }

    // A connection for the length of one call; a broken one is dropped, not returned.
    class Lease {
    public:
        explicit Lease(Impl& impl) : _impl(impl) {
            std::unique_lock lock(impl.mutex);
            auto ready = [&] { return impl.closed || !impl.idle.empty() || impl.open < impl.max; };
            if (!ready()) ++impl.waits;
            impl.returned.wait(lock, ready);
            if (impl.closed) throw Error("storage: closed");
            while (!impl.idle.empty()) {
                _c = std::move(impl.idle.back());
                impl.idle.pop_back();
                if (StillOpen(*_c)) return;
                // Died while idle (a restart of the server): a new one takes its place, and
                // the call has sent nothing on the dead one to be lost or repeated.
                _c.reset();
                --impl.open;
            }
            ++impl.open;
            lock.unlock();
            try {
                _c = impl.Connect();
            } catch (...) {
                std::lock_guard again(impl.mutex);
                --impl.open;
                impl.returned.notify_one();
                throw;
            }
        }
        ~Lease() {
            std::lock_guard lock(_impl.mutex);
            if (_c->Broken() || _impl.closed) {
                _c.reset();
                --_impl.open;
            } else {
                _impl.idle.push_back(std::move(_c));
            }
            _impl.returned.notify_all();
        }
        Connection& operator*() { return *_c; }
        Connection* operator->() { return _c.get(); }

    private:
        Impl& _impl;
        std::unique_ptr<Connection> _c;
    };
};

PgStorage::PgStorage(const std::string& url, int connections) : _impl(std::make_unique<Impl>()) {
    _impl->url = url;
    _impl->max = std::max(1, connections);
    Impl::Lease c(*_impl);
    Transaction t(*c);
    // Processes starting together wait here, and the later ones find the work done.
    c->Run("SELECT pg_advisory_xact_lock($1)", {std::int64_t(MIGRATION_LOCK)});
    c->Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    Result v = c->Run("SELECT version FROM schema_version", {});
    int version = v.Rows() ? int(v.Int(0, 0)) : 0;
    if (version > LatestSchemaVersion())
        throw Error("storage: the database's schema version " + std::to_string(version) +
                    " is newer than this program's " + std::to_string(LatestSchemaVersion()));
    for (int i = version; i < LatestSchemaVersion(); ++i) c->Exec(MIGRATIONS[i]);
    if (version < LatestSchemaVersion()) {
        c->Exec("DELETE FROM schema_version");
        c->Run("INSERT INTO schema_version (version) VALUES ($1)", {LatestSchemaVersion()});
    }
    t.Commit();
    _impl->listener = std::make_unique<Listener>(
        [impl = _impl.get()] { return impl->Connect(); },
        [this](Ranking kind, std::string_view key) { RankingChanged(kind, key); });
}

bool PgStorage::CatchUp() {
    return _impl->listener && _impl->listener->CatchUp();
}

bool PgStorage::Listening() const {
    return _impl->listener && _impl->listener->Listening();
}

PgStorage::Pool PgStorage::PoolFigures() const {
    std::lock_guard lock(_impl->mutex);
    return {_impl->max, _impl->open - int(_impl->idle.size()), _impl->waits};
}

PgStorage::~PgStorage() {
    Close();
}

void PgStorage::Close() {
    if (_impl->listener) _impl->listener->Stop();
    std::unique_lock lock(_impl->mutex);
    _impl->closed = true;
    _impl->returned.notify_all();
    // Calls in flight hand their connections back first.
    _impl->returned.wait(lock, [&] { return _impl->open == int(_impl->idle.size()); });
    _impl->open = 0;
    _impl->idle.clear();
}

int PgStorage::LatestSchemaVersion() {
    return int(std::size(MIGRATIONS));
}

int PgStorage::SchemaVersion() {
    Impl::Lease c(*_impl);
    Result r = c->Run("SELECT version FROM schema_version", {});
    return r.Rows() ? int(r.Int(0, 0)) : 0;
}

void PgStorage::Ping() {
    Impl::Lease c(*_impl);
    c->Run("SELECT 1", {});
}

void PgStorage::SeedScores(int players, const std::string& prefix, const std::string& statistic,
                           int rowsPerPlayer, const std::string& passwordHash, std::int64_t now) {
    Impl::Lease c(*_impl);
    Transaction t(*c);
    c->Run(
        "INSERT INTO players (id, name, email, last_action_time, current_event, "
        "password_hash, created_at) "
        "SELECT 'seed-' || i, $2 || i, '', '\"0001-01-01T00:00:00\"', '\"Launch\"', $3, $4 "
        "FROM generate_series(0, $1 - 1) i",
        {players, prefix, passwordHash, now});
    // The same deterministic spread of scores as the SQLite seeding.
    c->Run(
        "INSERT INTO high_scores (player_id, statistic, score, score_text, time_stamp, "
        "created_at) "
        "SELECT 'seed-' || i, $2, s, s::bigint::text, '', $4 FROM generate_series(0, $1 - 1) i, "
        "generate_series(0, $3 - 1) r, "
        "LATERAL (SELECT ((i::bigint * 7919 + r::bigint * 104729) % 1000003)::float8 AS s) x",
        {players, statistic, rowsPerPlayer, now});
    c->Run(
        "INSERT INTO best_scores (statistic, player_id, highest, highest_text, lowest, "
        "lowest_text) "
        "SELECT $1, player_id, max(score), max(score)::bigint::text, min(score), "
        "min(score)::bigint::text FROM high_scores WHERE statistic = $1 GROUP BY player_id "
        "ON CONFLICT DO NOTHING",
        {statistic});
    static const std::string countScores = Counting(Ranking::HighScores, "$1", "SELECT 1"),
                             countPlayers = Counting(Ranking::Players, "''", "SELECT 1");
    c->Run(countScores.c_str(), {statistic});
    c->Run(countPlayers.c_str(), {});
    t.Commit();
    c->Exec("ANALYZE");
    RankingChanged(Ranking::HighScores, statistic);
    RankingChanged(Ranking::Players);
}

RankedRead PgStorage::ReadRanking(const RankingQuery& q, std::optional<std::int64_t> known) {
    if (q.limit != COUNTED_LIST_LENGTH) return Storage::ReadRanking(q, known);
    const std::string* sql = nullptr;
    std::string key(q.key);
    switch (q.kind) {
        case Ranking::HighScores:
            sql = &Sql().countedHighScores[q.highest ? 0 : 1];
            break;
        case Ranking::ZorbitPoints:
            sql = &Sql().countedZorbit;
            break;
        case Ranking::Players: {
            int i = int(q.column);
            if (i < 0 || i >= PLAYER_RANKINGS) throw Error("storage: unknown column");
            sql = &Sql().countedPlayers[std::size_t(i)][q.highest ? 0 : 1];
            key.clear();
            break;
        }
    }
    Impl::Lease c(*_impl);
    RankedRead read;
    if (known) {
        // Most reads find the count unchanged: the count alone costs the server least.
        Result n = c->Run(
            "SELECT coalesce(sum(changes), 0)::bigint FROM ranking_changes "
            "WHERE kind = $1 AND key = $2",
            {int(q.kind), key});
        read.changes = n.Int(0, 0);
        if (read.changes == *known) return read;
    }
    // Counts are never negative: with none known the rows are read.
    Result r = c->Run(sql->c_str(), {key, known.value_or(-1)});
    read.changes = r.Int(0, 0);
    if (known && read.changes == *known) return read;
    read.entries.emplace();
    for (int i = 0; i < r.Rows(); ++i)
        if (!r.Null(i, 1)) read.entries->push_back({r.Text(i, 1), r.Text(i, 2)});
    return read;
}

CreatePlayerResult PgStorage::CreatePlayer(const PlayerRow& p, std::int64_t now) {
    Impl::Lease c(*_impl);
    try {
        std::vector<Param> values;
        ForEachPlayerValue(p, PlayerField::Inserted,
                           [&](const auto& v) { values.emplace_back(v); });
        values.emplace_back(now);
        c->Run(Sql().insert.c_str(), values);
    } catch (const UniqueViolation& v) {
        if (v.constraint == "players_name") return CreatePlayerResult::NameTaken;
        if (v.constraint != "players_email") throw Error("storage: player insert refused");
        // Both taken answers as a taken name, as the name is checked first.
        Result r = c->Run("SELECT 1 FROM players WHERE lower(name) = lower($1)", {p.Name});
        return r.Rows() ? CreatePlayerResult::NameTaken : CreatePlayerResult::EmailTaken;
    }
    RankingChanged(Ranking::Players);
    return CreatePlayerResult::Created;
}

std::optional<PlayerRow> PgStorage::FindPlayerByName(std::string_view name) {
    Impl::Lease c(*_impl);
    Result r = c->Run(Sql().byName.c_str(), {name});
    if (!r.Rows()) return std::nullopt;
    return PlayerFromRow(RowOf{r, 0});
}

std::optional<PlayerRow> PgStorage::FindPlayerByEmail(std::string_view email) {
    Impl::Lease c(*_impl);
    Result r = c->Run(Sql().byEmail.c_str(), {email});
    if (!r.Rows()) return std::nullopt;
    return PlayerFromRow(RowOf{r, 0});
}

void PgStorage::UpdateProgress(const PlayerRow& p) {
    Impl::Lease c(*_impl);
    std::vector<Param> values{p.Id};
    ForEachPlayerValue(p, PlayerField::Progress, [&](const auto& v) { values.emplace_back(v); });
    c->Run(Sql().updateProgress.c_str(), values);
    RankingChanged(Ranking::Players);
}

void PgStorage::UpdatePreviousEvents(const std::string& playerId, const std::string& events) {
    Impl::Lease c(*_impl);
    c->Run("UPDATE players SET previous_events = $2 WHERE id = $1", {playerId, events});
}

void PgStorage::SetPasswordHash(const std::string& playerId, const std::string& hash) {
    Impl::Lease c(*_impl);
    c->Run(
        "UPDATE players SET password_hash = $2, temp_password_hash = '', "
        "temp_password_expires = 0 WHERE id = $1",
        {playerId, hash});
}

void PgStorage::SetTempPassword(const std::string& playerId, const std::string& hash,
                                std::int64_t expires) {
    Impl::Lease c(*_impl);
    c->Run("UPDATE players SET temp_password_hash = $2, temp_password_expires = $3 WHERE id = $1",
           {playerId, hash, expires});
}

bool PgStorage::TakeTempPassword(const std::string& playerId, const std::string& hash,
                                 std::int64_t now) {
    Impl::Lease c(*_impl);
    Result r = c->Run(
        "UPDATE players SET temp_password_hash = '', temp_password_expires = 0 "
        "WHERE id = $1 AND temp_password_hash = $2 AND temp_password_hash <> '' "
        "AND temp_password_expires > $3",
        {playerId, hash, now});
    return r.Changed() == 1;
}

void PgStorage::ReplaceSession(const std::string& playerId, const std::string& tokenHash,
                               std::int64_t now) {
    Impl::Lease c(*_impl);
    c->Run(
        "INSERT INTO sessions (player_id, token_hash, created_at, last_seen) "
        "VALUES ($1, $2, $3, $3) ON CONFLICT (player_id) DO UPDATE SET "
        "token_hash = excluded.token_hash, created_at = excluded.created_at, "
        "last_seen = excluded.last_seen",
        {playerId, tokenHash, now});
}

std::optional<SessionRow> PgStorage::Session(const std::string& playerId) {
    Impl::Lease c(*_impl);
    Result r =
        c->Run("SELECT token_hash, last_seen FROM sessions WHERE player_id = $1", {playerId});
    if (!r.Rows()) return std::nullopt;
    return SessionRow{r.Text(0, 0), r.Int(0, 1)};
}

void PgStorage::TouchSession(const std::string& playerId, std::int64_t now) {
    Impl::Lease c(*_impl);
    c->Run("UPDATE sessions SET last_seen = $2 WHERE player_id = $1 AND last_seen < $2",
           {playerId, now});
}

bool PgStorage::CountEvent(std::string_view kind, std::string_view key, std::int64_t now,
                           std::int64_t window, int limit) {
    if (limit <= 0) return false;
    Impl::Lease c(*_impl);
    // One statement: the key's row is locked while its recent events are counted and the new
    // one added, so parallel callers (in any process) queue on it and none counts stale rows.
    Result r = c->Run(
        "INSERT INTO rate_events AS r (kind, key, events) VALUES ($1, $2, ARRAY[$3::bigint]) "
        "ON CONFLICT (kind, key) DO UPDATE SET events = "
        "array(SELECT e FROM unnest(r.events) e WHERE e > $4::bigint) || $3::bigint "
        "WHERE (SELECT count(*) FROM unnest(r.events) e WHERE e > $4::bigint) < $5 RETURNING 1",
        {kind, key, now, now - window, limit});
    if (_impl->events++ % 64 == 0)
        c->Run("DELETE FROM rate_events WHERE events[cardinality(events)] < $1",
               {now - std::max(window, EVENT_KEEP_SECONDS)});
    return r.Rows() == 1;
}

void PgStorage::ForgetEvents(std::string_view kind, std::string_view key) {
    Impl::Lease c(*_impl);
    c->Run("DELETE FROM rate_events WHERE kind = $1 AND key = $2", {kind, key});
}

std::pair<MiniGameRow, bool> PgStorage::EnsureMiniGame(const std::string& playerId,
                                                       const std::string& name,
                                                       const std::string& lastLogin) {
    Impl::Lease c(*_impl);
    // One statement makes it or notes the login; xmax is 0 only on a row this statement made.
    Result r = c->Run(
        "INSERT INTO mini_games (id, player_id, name, last_login) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (player_id, name) DO UPDATE SET last_login = excluded.last_login "
        "RETURNING id, player_id, name, last_login, score, lives, level, (xmax = 0)",
        {NewGuid(), playerId, name, lastLogin});
    return {MiniGameFromRow(RowOf{r, 0}), r.Bool(0, 7)};
}

void PgStorage::InsertHighScore(const std::string& playerId, const std::string& statistic,
                                double score, const std::string& scoreText,
                                const std::string& timeStamp, std::int64_t now) {
    Impl::Lease c(*_impl);
    c->Run(Sql().insertHighScore.c_str(), {playerId, statistic, score, scoreText, timeStamp, now});
    RankingChanged(Ranking::HighScores, statistic);
}

std::vector<ScoreEntry> PgStorage::RankHighScores(const std::string& statistic, bool highest,
                                                  int limit) {
    Impl::Lease c(*_impl);
    return Entries(
        c->Run(highest ? Sql().highest.c_str() : Sql().lowest.c_str(), {statistic, limit}));
}

std::vector<ScoreEntry> PgStorage::RankPlayers(PlayerColumn column, bool highest, int limit) {
    int i = int(column);
    if (i < 0 || i >= PLAYER_RANKINGS) throw Error("storage: unknown column");
    Impl::Lease c(*_impl);
    return Entries(c->Run(Sql().rank[std::size_t(i)][highest ? 0 : 1].c_str(), {limit}));
}

void PgStorage::InsertZorbitPoint(const std::string& playerId, const std::string& gameId,
                                  const std::string& timeStamp, std::int64_t now) {
    Impl::Lease c(*_impl);
    c->Run(Sql().insertZorbitPoint.c_str(), {playerId, gameId, timeStamp, now});
    RankingChanged(Ranking::ZorbitPoints, gameId);
}

std::vector<ScoreEntry> PgStorage::RankZorbitPoints(const std::string& gameId, int limit) {
    Impl::Lease c(*_impl);
    return Entries(c->Run(Sql().zorbit.c_str(), {gameId, limit}));
}

void PgStorage::RecordGuestLogin(const std::string& machineName, const std::string& version,
                                 const std::string& address, std::int64_t now) {
    Impl::Lease c(*_impl);
    c->Run("INSERT INTO guest_logins (machine_name, version, address, at) VALUES ($1, $2, $3, $4)",
           {machineName, version, address, now});
}

void PgStorage::RecordVersionCheck(const std::string& address, const std::string& platform,
                                   const std::string& version, bool accepted, std::int64_t now) {
    Impl::Lease c(*_impl);
    c->Run(
        "INSERT INTO version_checks (address, platform, version, accepted, at) "
        "VALUES ($1, $2, $3, $4, $5)",
        {address, platform, version, accepted, now});
}

std::int64_t PgStorage::QueueMail(const MailRow& m, std::int64_t now) {
    Impl::Lease c(*_impl);
    Result r = c->Run(
        "INSERT INTO outbox (to_address, reply_to, subject, body, sensitive, "
        "created_at, sender) VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
        {m.To, m.ReplyTo, m.Subject, m.Body, m.Sensitive, now, m.Sender});
    return r.Int(0, 0);
}

std::vector<MailRow> PgStorage::PendingMail(int maxAttempts, int limit, std::string_view sender) {
    Impl::Lease c(*_impl);
    auto read = [](const Result& r) {
        std::vector<MailRow> out;
        for (int i = 0; i < r.Rows(); ++i) out.push_back(MailFromRow(RowOf{r, i}));
        std::sort(out.begin(), out.end(),
                  [](const MailRow& a, const MailRow& b) { return a.Id < b.Id; });
        return out;
    };
    if (sender.empty())
        return read(c->Run(
            "SELECT id, to_address, reply_to, subject, body, sensitive::int, attempts, sender FROM "
            "outbox WHERE sent_at IS NULL AND attempts < $1 ORDER BY id LIMIT $2",
            {maxAttempts, limit}));
    // A sender takes its rows for a while: two processes never send the same mail at once.
    return read(c->Run(
        "UPDATE outbox SET claimed_until = extract(epoch FROM now())::bigint + $4 WHERE id IN ("
        "SELECT id FROM outbox WHERE sent_at IS NULL AND attempts < $1 AND sender IN ('', $3) "
        "AND claimed_until <= extract(epoch FROM now())::bigint ORDER BY id LIMIT $2 "
        "FOR UPDATE SKIP LOCKED) "
        "RETURNING id, to_address, reply_to, subject, body, sensitive::int, attempts, sender",
        {maxAttempts, limit, sender, MAIL_CLAIM_SECONDS}));
}

void PgStorage::MarkMailSent(std::int64_t id, std::int64_t now) {
    Impl::Lease c(*_impl);
    c->Run(
        "UPDATE outbox SET sent_at = $2, attempts = attempts + 1, last_error = '', "
        "body = CASE WHEN sensitive THEN '' ELSE body END WHERE id = $1",
        {id, now});
}

void PgStorage::MarkMailFailed(std::int64_t id, const std::string& error) {
    Impl::Lease c(*_impl);
    c->Run(
        "UPDATE outbox SET attempts = attempts + 1, last_error = $2, claimed_until = 0 "
        "WHERE id = $1",
        {id, error});
}

void PgStorage::RecordUpload(const UploadRow& u, std::int64_t now) {
    Impl::Lease c(*_impl);
    c->Run(
        "INSERT INTO uploads (player_id, stored_name, client_filename, size, created_at) "
        "VALUES ($1, $2, $3, $4, $5)",
        {u.PlayerId, u.StoredName, u.ClientFilename, u.Size, now});
}

}  // namespace service
