#pragma once
// Storage in one SQLite file in WAL mode: readers run beside the one writer, and a killed process
// loses no committed write. Each thread borrows a connection from a small pool.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "service/Storage.h"

namespace service {

class SqliteStorage : public Storage {
public:
    // Opens (creating when missing) and brings the schema up to the current version. The log of
    // writes is checkpointed beside the calls, and started afresh once it holds about
    // `logLimitBytes` (writers wait a moment then). Throws std::runtime_error when the file
    // can't be opened or migrated.
    explicit SqliteStorage(const std::filesystem::path& file,
                           std::int64_t logLimitBytes = std::int64_t(64) << 20);
    ~SqliteStorage() override;

    // Schema version after migration (the number of migrations applied in all).
    int SchemaVersion();
    static int LatestSchemaVersion();

    // Bulk seeding for benchmarks: many players and score rows in one transaction.
    struct SeedPlayer {
        std::string Id;
        std::string Name;
    };
    void SeedScores(const std::vector<SeedPlayer>& players, const std::string& statistic,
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

    // One file on one machine: its processes take turns at the single writer lock, but a
    // second service on it is not the supported way to scale.
    bool SharedByInstances() const override { return false; }
    void Ping() override;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace service
