#pragma once
// The service's settings: defaults, then DIR/service.toml, then command-line flags.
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

    int Threads = 64;  // answer requests; an open connection holds none
    // Header size and count, deadlines, connections per client address and overall.
    HttpLimits Http;
    Argon2Params Argon2;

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

// Applies DIR/service.toml (when present) over `config`. Throws std::runtime_error for a file
// that can't be parsed.
void ApplyServiceToml(ServiceConfig& config, const std::filesystem::path& file);

}  // namespace service
