#pragma once
// Storage in a PostgreSQL database (libpq), which several service processes may share: every
// limit, session and one-time password lives there, and each multi-step change is one
// transaction. A pool of connections, each with its statements prepared once.
#include <cstdint>
#include <memory>
#include <string>

#include "service/Storage.h"

namespace service {

class PgStorage : public Storage {
public:
    // Connects (a libpq URL or key=value string) and brings the schema up to the current
    // version; processes starting together migrate one at a time. At most `connections` are
    // open at once; a call beyond them waits for one. Throws std::runtime_error when it can't
    // connect or migrate (the message never carries the password).
    PgStorage(const std::string& url, int connections);
    ~PgStorage() override;

    int SchemaVersion();
    static int LatestSchemaVersion();
    // Closes the idle connections and refuses new calls; calls in flight finish first.
    void Close();

    // The connection pool now, for the metrics.
    struct Pool {
        int Size = 0;             // the most open at once
        int InUse = 0;            // lent out to a call
        std::uint64_t Waits = 0;  // calls that found none free and waited
    };
    Pool PoolFigures() const;

    // Bulk seeding for benchmarks, made on the server: `players` players named "<prefix>N" and
    // `rowsPerPlayer` score rows each under `statistic`.
    void SeedScores(int players, const std::string& prefix, const std::string& statistic,
                    int rowsPerPlayer, const std::string& passwordHash, std::int64_t now);

    CreatePlayerResult CreatePlayer(const PlayerRow& player, std::int64_t now) override;
    std::optional<PlayerRow> FindPlayerByName(std::string_view name) override;
    std::optional<PlayerRow> FindPlayerByEmail(std::string_view email) override;
    void UpdateProgress(const PlayerRow& player) override;
    void UpdatePreviousEvents(const std::string& playerId, const std::string& events) override;
    void SetPasswordHash(const std::string& playerId, const std::string& hash) override;
    void SetTempPassword(const std::string& playerId, const std::string& hash,
                         std::int64_t expires) override;
    bool TakeTempPassword(const std::string& playerId, const std::string& hash,
                          std::int64_t now) override;

    void ReplaceSession(const std::string& playerId, const std::string& tokenHash,
                        std::int64_t now) override;
    std::optional<SessionRow> Session(const std::string& playerId) override;
    void TouchSession(const std::string& playerId, std::int64_t now) override;

    bool CountEvent(std::string_view kind, std::string_view key, std::int64_t now,
                    std::int64_t window, int limit) override;
    void ForgetEvents(std::string_view kind, std::string_view key) override;

    std::pair<MiniGameRow, bool> EnsureMiniGame(const std::string& playerId,
                                                const std::string& name,
                                                const std::string& lastLogin) override;

    void InsertHighScore(const std::string& playerId, const std::string& statistic, double score,
                         const std::string& scoreText, const std::string& timeStamp,
                         std::int64_t now) override;
    std::vector<ScoreEntry> RankHighScores(const std::string& statistic, bool highest,
                                           int limit) override;
    std::vector<ScoreEntry> RankPlayers(PlayerColumn column, bool highest, int limit) override;

    void InsertZorbitPoint(const std::string& playerId, const std::string& gameId,
                           const std::string& timeStamp, std::int64_t now) override;
    std::vector<ScoreEntry> RankZorbitPoints(const std::string& gameId, int limit) override;

    void RecordGuestLogin(const std::string& machineName, const std::string& version,
                          const std::string& address, std::int64_t now) override;
    void RecordVersionCheck(const std::string& address, const std::string& platform,
                            const std::string& version, bool accepted, std::int64_t now) override;

    std::int64_t QueueMail(const MailRow& mail, std::int64_t now) override;
    std::vector<MailRow> PendingMail(int maxAttempts, int limit,
                                     std::string_view sender = {}) override;
    void MarkMailSent(std::int64_t id, std::int64_t now) override;
    void MarkMailFailed(std::int64_t id, const std::string& error) override;

    void RecordUpload(const UploadRow& upload, std::int64_t now) override;

    // Read with the list's change count, which every write of a ranked row adds to in its own
    // transaction.
    RankedRead ReadRanking(const RankingQuery& q, std::optional<std::int64_t> known) override;

    bool SharedByInstances() const override { return true; }
    // One round trip of an empty query on a connection that listens for the announcements of
    // ranked writes, shared by the requests that came while the last was under way.
    bool CatchUp() override;
    // Whether that connection is up now.
    bool Listening() const;
    void Ping() override;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

// Whether the database setting names a PostgreSQL server rather than the SQLite default.
bool IsPostgresUrl(std::string_view url);
// The setting as it may be logged: any password replaced by "***".
std::string RedactedDatabaseUrl(std::string_view url);

}  // namespace service
