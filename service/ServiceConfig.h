#pragma once
// The service's settings: defaults, then DIR/service.toml, then environment variables and
// command-line flags. ServiceSettings() is the one reference of every service.toml key.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "service/HttpsServer.h"
#include "service/Passwords.h"

namespace service {

struct ServiceConfig {
    std::filesystem::path DataDir;  // database, certificates, uploads
    // Empty: SQLite in DataDir/vantor.db; "postgresql://..." (or "postgres://..."): that
    // PostgreSQL database, which several service processes may share.
    std::string Database;
    std::string Bind = "127.0.0.1";
    int Port = 0;  // 0: a free port
    // Both set: serve these PEM files; both empty: a private CA and certificate made on first
    // start.
    std::string CertFile;
    std::string KeyFile;

    std::vector<std::string> AcceptedVersions{"0.9.42"};

    // "SendMail" goes only here, with the sender's address as reply-to.
    std::string FeedbackAddress = "feedback@localhost";
    std::string MailFrom = "vantor-service@localhost";
    // SMTP relay (for example smtps://smtp.example.org:465); empty: mail stays in the outbox.
    std::string SmtpUrl;
    std::string SmtpUser;
    std::string SmtpPassword;
    // Without a relay: the mbox file mail is delivered to (owner-only; a relative path is under
    // DataDir); empty: mail stays in the outbox.
    std::filesystem::path Mailbox;

    int Threads = 64;  // answer requests; an open connection holds none
    // Header size and count, deadlines, connections per client address and overall.
    HttpLimits Http;
    Argon2Params Argon2;
    HashPoolSettings HashPool;

    // GET /metrics (Prometheus text) on a plain-HTTP listener of its own; port -1: none, 0: a
    // free one. Also on the players' port only when asked.
    std::string MetricsBind = "127.0.0.1";
    int MetricsPort = -1;
    bool MetricsOnServicePort = false;
    // "text", "json" (one object a line) or "journal" (systemd's journal, with fields).
    std::string LogFormat = "text";
    // The browser build's files, served under /play/; empty: the game is not served (the
    // program fills in the build's own output when there is one).
    std::filesystem::path WebFolder;

    int SendMailLimit = 5;  // per client address
    std::int64_t SendMailWindowSeconds = 600;
    // "InsertZorbitPoint" needs a session used within this long.
    std::int64_t LiveSessionSeconds = 15 * 60;
    int ZorbitPointLimit = 120;  // per player
    std::int64_t ZorbitPointWindowSeconds = 60;
    int ResetMailLimit = 3;  // password-reset mails per account
    std::int64_t ResetMailWindowSeconds = 3600;
    int FailedLoginLimit = 10;  // per name
    std::int64_t FailedLoginWindowSeconds = 15 * 60;
    std::int64_t TempPasswordLifetimeSeconds = 24 * 3600;

    // Tests move time; the default is the system clock in Unix seconds.
    std::function<std::int64_t()> Clock;
    // One line per request; the default writes to standard error.
    std::function<void(std::string_view)> RequestLog;
};

// Applies DIR/service.toml (when present) over `config`. Throws std::runtime_error, naming the
// file and line, for a file that can't be parsed, a key that is not a setting, a value of the
// wrong type or out of range.
void ApplyServiceToml(ServiceConfig& config, const std::filesystem::path& file);

// One setting of service.toml, as the reference gives it.
struct SettingInfo {
    std::string Key;   // "connections.max": the key max in the table [connections]
    std::string Env;   // its environment variable, or empty
    std::string Flag;  // its command-line flag, or empty
    std::string Default;
    std::string Unit;
    std::string Meaning;
};
const std::vector<SettingInfo>& ServiceSettings();
// The reference as a Markdown table (docs/ holds the same text, checked by a test).
std::string SettingsReference();

}  // namespace service
