#pragma once
// What the web service keeps, behind a small interface so that another SQL database can take
// over from SQLite. Every call is safe from any thread; times are Unix seconds.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace service {

// A player as stored. Date-times, events and object lists keep the JSON text the client sent,
// so the service never has to understand the game's enumerations.
struct PlayerRow {
    std::string Id;  // 36-character lower-case GUID
    std::string Name;
    std::string Version;
    std::string LastActionTime;  // JSON value text, e.g. "0001-01-01T00:00:00"
    std::string CurrentEvent;    // JSON value text, e.g. "Launch" with quotes
    std::int64_t DialogLocation = 0;
    std::string GameStartTime = "null";  // JSON value text
    std::int64_t Credits = 0;
    std::int64_t RnD = 0;
    std::int64_t Reputation = 0;
    std::int64_t Experience = 0;
    std::int64_t LaunchDifficulty = 0;
    std::string RegisteredTo;
    std::string PreviousEvents = "[]";   // JSON array text
    std::string UnlockedObjects = "[]";  // JSON array text
    std::string PasswordHash;            // argon2id encoded
    std::string TempPasswordHash;        // empty: none
    std::int64_t TempPasswordExpires = 0;
};

// The columns a player ranking may use: callers map client text onto this, never into SQL.
enum class PlayerColumn { Credits, Reputation, RnD, Experience, LaunchDifficulty };
constexpr int PLAYER_RANKINGS = 5;

struct MiniGameRow {
    std::string Id;
    std::string PlayerId;
    std::string Name;
    std::string LastLogin;  // JSON value text
    std::int64_t Score = 0;
    std::int64_t Lives = 5;
    std::int64_t Level = 0;
};

struct ScoreEntry {
    std::string Name;
    std::string Score;  // text as shown
};

struct SessionRow {
    std::string TokenHash;  // hex SHA-256 of the token
    std::int64_t LastSeen = 0;
};

struct MailRow {
    std::int64_t Id = 0;
    std::string To;
    std::string ReplyTo;
    std::string Subject;
    std::string Body;
    bool Sensitive = false;  // body is erased once sent (it carries a temporary password)
    int Attempts = 0;
    // The process that alone can open a sealed body and so must send it; empty: any process.
    std::string Sender;
};

struct UploadRow {
    std::string PlayerId;
    std::string StoredName;
    std::string ClientFilename;
    std::int64_t Size = 0;
};

enum class CreatePlayerResult { Created, NameTaken, EmailTaken };

// The kinds of ranked list a write can change.
enum class Ranking { HighScores, Players, ZorbitPoints };

// One ranked list: `key` is the statistic or game (for players, the ranking's member name), and
// `column` the ranking of a player list.
struct RankingQuery {
    Ranking kind = Ranking::HighScores;
    std::string_view key;
    PlayerColumn column = PlayerColumn::Credits;
    bool highest = true;
    int limit = 10;
};

// A ranked list read with the count of committed changes to its rows, which every process on the
// database sees alike: an answer made at a count stands while the count does.
struct RankedRead {
    std::int64_t changes = 0;
    // None: the count is still the one the caller knew, so its answer stands.
    std::optional<std::vector<ScoreEntry>> entries;
};

// Told after each committed write that changes ranked rows, so that answers kept from them can
// be dropped.
class RankingWatcher {
public:
    virtual ~RankingWatcher() = default;
    // `key`: the statistic or game whose lists changed; empty: every list of that kind.
    virtual void RankingChanged(Ranking kind, std::string_view key) = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // Players. Names and e-mail addresses compare without regard to letter case.
    virtual CreatePlayerResult CreatePlayer(const PlayerRow& player, std::int64_t now) = 0;
    virtual std::optional<PlayerRow> FindPlayerByName(std::string_view name) = 0;
    virtual std::optional<PlayerRow> FindPlayerByEmail(std::string_view email) = 0;
    // Stores the progress fields (not the id, name, e-mail or hashes).
    virtual void UpdateProgress(const PlayerRow& player) = 0;
    virtual void UpdatePreviousEvents(const std::string& playerId, const std::string& events) = 0;
    // Sets the password hash and voids any temporary password.
    virtual void SetPasswordHash(const std::string& playerId, const std::string& hash) = 0;
    virtual void SetTempPassword(const std::string& playerId, const std::string& hash,
                                 std::int64_t expires) = 0;
    // Voids the temporary password when it is still `hash` and unexpired at `now`; says whether
    // it did, so that of two logins racing with it only one gets in.
    virtual bool TakeTempPassword(const std::string& playerId, const std::string& hash,
                                  std::int64_t now) = 0;

    // Sessions: one per player; a new one replaces the old.
    virtual void ReplaceSession(const std::string& playerId, const std::string& tokenHash,
                                std::int64_t now) = 0;
    virtual std::optional<SessionRow> Session(const std::string& playerId) = 0;
    // Notes that the session was used at `now`.
    virtual void TouchSession(const std::string& playerId, std::int64_t now) = 0;

    // Limits (failed logins, mail, points): counts one event of `kind` for `key` unless `limit`
    // of them fall within the `window` seconds before `now`; says whether it was counted. One
    // atomic step, so every process on the same database shares the count.
    virtual bool CountEvent(std::string_view kind, std::string_view key, std::int64_t now,
                            std::int64_t window, int limit) = 0;
    virtual void ForgetEvents(std::string_view kind, std::string_view key) = 0;

    // Returns the record and whether it was made now.
    virtual std::pair<MiniGameRow, bool> EnsureMiniGame(const std::string& playerId,
                                                        const std::string& name,
                                                        const std::string& lastLogin) = 0;

    // High scores: every entry is kept; lists rank each player's best (or lowest) entry.
    virtual void InsertHighScore(const std::string& playerId, const std::string& statistic,
                                 double score, const std::string& scoreText,
                                 const std::string& timeStamp, std::int64_t now) = 0;
    virtual std::vector<ScoreEntry> RankHighScores(const std::string& statistic, bool highest,
                                                   int limit) = 0;
    virtual std::vector<ScoreEntry> RankPlayers(PlayerColumn column, bool highest, int limit) = 0;

    // Ball-game points: one row per point, totals per player and game.
    virtual void InsertZorbitPoint(const std::string& playerId, const std::string& gameId,
                                   const std::string& timeStamp, std::int64_t now) = 0;
    virtual std::vector<ScoreEntry> RankZorbitPoints(const std::string& gameId, int limit) = 0;

    // Journals.
    virtual void RecordGuestLogin(const std::string& machineName, const std::string& version,
                                  const std::string& address, std::int64_t now) = 0;
    virtual void RecordVersionCheck(const std::string& address, const std::string& platform,
                                    const std::string& version, bool accepted,
                                    std::int64_t now) = 0;

    // Outbox.
    virtual std::int64_t QueueMail(const MailRow& mail, std::int64_t now) = 0;
    // Unsent mail; with a `sender`, only mail that sender or any process may send, and a database
    // shared by several processes hands each row to one of them at a time.
    virtual std::vector<MailRow> PendingMail(int maxAttempts, int limit,
                                             std::string_view sender = {}) = 0;
    virtual void MarkMailSent(std::int64_t id, std::int64_t now) = 0;
    virtual void MarkMailFailed(std::int64_t id, const std::string& error) = 0;

    virtual void RecordUpload(const UploadRow& upload, std::int64_t now) = 0;

    // The list with its change count, read in one round trip; its rows are read only when the
    // count is not `known`. Storages that count no changes read the rows every time.
    virtual RankedRead ReadRanking(const RankingQuery& q, std::optional<std::int64_t> known) {
        (void)known;
        switch (q.kind) {
            case Ranking::HighScores:
                return {0, RankHighScores(std::string(q.key), q.highest, q.limit)};
            case Ranking::Players:
                return {0, RankPlayers(q.column, q.highest, q.limit)};
            case Ranking::ZorbitPoints:
                return {0, RankZorbitPoints(std::string(q.key), q.limit)};
        }
        return {};
    }

    // Whether other service processes may write the same data (a database server): then no
    // process may keep answers of its own that another's write could make stale, unless
    // CatchUp says so.
    virtual bool SharedByInstances() const = 0;
    // Tells the watchers of every write of another process acknowledged before the call: true
    // once they have been told (then what they keep stands), false when that can't be known
    // now. A storage nobody else writes has nothing to catch up with.
    virtual bool CatchUp() { return !SharedByInstances(); }
    // Throws std::runtime_error when the database does not answer.
    virtual void Ping() = 0;

    // This process's writes are told as they commit; another's, on a storage
    // SharedByInstances(), by CatchUp.
    void Watch(RankingWatcher* watcher) {
        std::lock_guard lock(_watchMutex);
        _watchers.push_back(watcher);
    }
    void Unwatch(RankingWatcher* watcher) {
        std::lock_guard lock(_watchMutex);
        _watchers.erase(std::remove(_watchers.begin(), _watchers.end(), watcher), _watchers.end());
    }

protected:
    // Called by each write after it committed.
    void RankingChanged(Ranking kind, std::string_view key = {}) {
        std::lock_guard lock(_watchMutex);
        for (auto* w : _watchers) w->RankingChanged(kind, key);
    }

private:
    std::mutex _watchMutex;
    std::vector<RankingWatcher*> _watchers;
};

}  // namespace service
