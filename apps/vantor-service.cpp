// The reference web service: HTTPS on loopback by default, data in one folder.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "apps/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/store/SafeFiles.h"
#include "service/Backup.h"
#include "service/PgStorage.h"
#include "service/ServiceLog.h"
#include "service/Systemd.h"
#include "service/WebFolder.h"
#include "service/WebService.h"

namespace {

// Raw string, so its quotes and line breaks reach the terminal as typed. The statuses, signals and
// file names it promises are decided further down and in the service code, so a change there needs
// the same change here.
const char* const HELP_FOOTER = R"(Environment:
  VANTOR_LOG_LEVEL       as --log-level
  VANTOR_LOG_FORMAT      as --log-format
  VANTOR_LOG_QUIET=1     no log lines on standard error
  VANTOR_DATABASE_URL    as --database (keeps a password off the command line)
  VANTOR_DEFAULT_PASSWORD_DIGEST
                         digest a new player's record carries until a password is chosen (else
                         DefaultPasswordDigest in the client's settings.toml, as the client reads
                         it: VANTOR_DATA_DIR or $XDG_CONFIG_HOME/vantor)

Files, in the --data-dir folder:
  service.toml           settings (--help-settings lists every key)
  vantor.db              the SQLite database (and its -wal and -shm files), unless a
                         PostgreSQL database is set (database = "postgresql://..." or
                         --database; VANTOR_DATABASE_URL also)
  uploads/               uploaded files
  ca.pem, server.pem, server-key.pem
                         the private authority and the certificate made on first start, unless
                         --cert and --key are given
  The running service holds a lock on the folder, so that --restore waits for it to stop.

Signals: SIGTERM and SIGINT stop it (answers under way finish first); SIGHUP reloads the
certificate and key (a pair that can't be used is refused and the old one kept).

Standard output has one line, "listening on https://ADDR:PORT"; the log goes to standard error.
Exit status: 0 stopped by a signal, 1 it could not start, 2 a usage error or a service.toml it
can't read.)";

// What the command line asked for, beside the settings.
struct CommandLine {
    std::string dataDir = "vantor-service-data";
    // In these strings empty means not given, and LoadSettings then leaves the value from
    // service.toml alone. An option given as an empty string therefore can't clear a setting.
    std::string bind, cert, key, smtpUrl, mailbox, feedback, database, metricsBind, logFormat;
    std::string webFolder;
    std::string backup, restore;
    // -1 marks a port that was not given. The option's range check lets only 0 to 65535 through,
    // so 0 stays free to mean any free port.
    int port = -1;
    // The mark can't be -1 as for the port above, because -1 is an answer here: no metrics
    // listener.
    int metricsPort = -2;  // -2: not given
    bool migrateOnly = false;
    bool stdinEof = false;
    bool helpSettings = false;
};

// Binds each option to a field of `o`, which keeps its default when the option is absent. An empty
// result means carry on; otherwise main returns the status held in it at once.
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& o) {
    CLI::App app{"Vantor reference web service"};
    app.add_option("--data-dir", o.dataDir, "Database, certificates, uploads and service.toml")
        ->capture_default_str();
    app.add_option("--bind", o.bind, "Address to listen on (default 127.0.0.1)");
    app.add_option("--port", o.port, "Port to listen on; 0 picks a free one (default 0)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--cert", o.cert,
                   "Server certificate chain (PEM); without it one is made on first start");
    app.add_option("--key", o.key, "Private key of --cert (PEM)");
    app.add_option("--smtp-url", o.smtpUrl,
                   "SMTP relay for the outbox, e.g. smtps://smtp.example.org:465");
    app.add_option("--mailbox", o.mailbox,
                   "Without a relay, deliver mail to this mbox file (owner-only) instead of "
                   "keeping it in the outbox");
    app.add_option("--feedback-address", o.feedback, "Where \"SendMail\" messages go");
    app.add_option("--database", o.database,
                   "PostgreSQL database to share with other service processes, e.g. "
                   "postgresql://vantor@db.example.org/vantor (default: SQLite in --data-dir)");
    app.add_option("--metrics-bind", o.metricsBind,
                   "Address of the metrics listener, GET /metrics (default 127.0.0.1)");
    // The range starts at -1, so the command line can't produce the -2 that stands for not given.
    app.add_option("--metrics-port", o.metricsPort,
                   "Port of the metrics listener; 0 picks a free one, -1 none (default -1)")
        ->check(CLI::Range(-1, 65535));
    // The environment variable fills the same field when the option is absent, so it also wins
    // over service.toml in LoadSettings.
    app.add_option("--log-format", o.logFormat,
                   "Log lines as text, json (one object a line) or journal (systemd's, with "
                   "fields) (default text)")
        ->envname("VANTOR_LOG_FORMAT")
        ->check(CLI::IsMember({"text", "json", "journal"}));
    app.add_option("--web-folder", o.webFolder,
                   "The browser build's files, served at /play/ (default: share/vantor/web "
                   "beside the program, when the web build is there)");
    app.add_flag("--migrate-only", o.migrateOnly,
                 "Bring the database's schema up to date, then exit (0 done, 1 it failed)");
    app.add_option("--backup", o.backup,
                   "Copy the SQLite database to FILE, consistently, while the service runs; "
                   "then exit");
    app.add_option("--restore", o.restore,
                   "Check the backup FILE and make it the database of the stopped service's "
                   "--data-dir (the old one kept as vantor.db.before-restore); then exit");
    app.add_flag("--help-settings", o.helpSettings,
                 "List every service.toml setting with its default, unit and meaning");
    app.add_flag(
        "--stop-on-stdin-eof", o.stdinEof,
        "Stop when standard input closes (a parent holding the other end of a pipe has gone)");
    apps::AddCommonOptions(app, "vantor-service");
    app.footer(HELP_FOOTER);
    return apps::Parse(app, argc, argv);
}

// Signals are taken by sigwait in the serving loop, so every thread started after this blocks
// them.
sigset_t BlockSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // The mask covers the calling thread and is inherited by threads it starts later. A thread
    // started earlier would keep these signals unblocked, and a SIGTERM delivered to it would end
    // the process without the orderly stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the peer has closed then fails with an error instead of ending the
    // whole process.
    std::signal(SIGPIPE, SIG_IGN);
    return signals;
}

// Defaults, then DIR/service.toml, then the environment and the command line. A usage error's
// status when the settings can't be used.
std::optional<int> LoadSettings(const CommandLine& o, service::ServiceConfig& config) {
    // Made absolute first, since service.toml is looked for inside it and the database path is
    // later built from it.
    config.DataDir = std::filesystem::absolute(o.dataDir);
    try {
        service::ApplyServiceToml(config, config.DataDir / "service.toml");
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return apps::USAGE_ERROR;
    }
    if (!o.bind.empty()) config.Bind = o.bind;
    // Zero counts as given: with port 8443 in service.toml, --port 0 asks for a free port, while
    // leaving the option out keeps 8443.
    if (o.port >= 0) config.Port = o.port;
    if (!o.cert.empty()) config.CertFile = o.cert;
    if (!o.key.empty()) config.KeyFile = o.key;
    if (!o.smtpUrl.empty()) config.SmtpUrl = o.smtpUrl;
    if (!o.mailbox.empty()) config.Mailbox = std::filesystem::absolute(o.mailbox);
    if (!o.feedback.empty()) config.FeedbackAddress = o.feedback;
    if (!o.metricsBind.empty()) config.MetricsBind = o.metricsBind;
    // Compared with -2 rather than tested for a negative value, so that --metrics-port -1 can
    // switch off a listener that service.toml switched on.
    if (o.metricsPort != -2) config.MetricsPort = o.metricsPort;
    if (!o.logFormat.empty()) config.LogFormat = o.logFormat;
    // The environment keeps a password out of the command line, which other users can read.
    if (const char* env = std::getenv("VANTOR_DATABASE_URL"); env && *env && o.database.empty())
        config.Database = env;
    // The order is --database, then the environment, then service.toml. An environment variable
    // that is set but empty counts as absent.
    if (!o.database.empty()) config.Database = o.database;
    if (!o.webFolder.empty()) config.WebFolder = std::filesystem::absolute(o.webFolder);
    // The default is looked up only when neither service.toml nor the command line named a folder.
    if (config.WebFolder.empty()) config.WebFolder = service::DefaultWebFolder();
    // Checked after merging, so a certificate from service.toml may pair with a key from the
    // command line. Both empty passes too: the pair made on first start is used.
    if (config.CertFile.empty() != config.KeyFile.empty()) {
        engine::Log::Error("--cert and --key go together (on the command line or in service.toml)");
        return apps::USAGE_ERROR;
    }
    return std::nullopt;
}

// Its log is read later, beside other services' logs: each line says when, in the form asked.
void SetUpLog(const service::ServiceConfig& config) {
    engine::Log::SetTimestamps(true);
    // A line per request: written in batches by a thread of their own (started after the
    // signals are blocked, so it blocks them too), not one write each under the console's lock.
    engine::Log::SetBatchedConsole(true);
    // A format name that isn't recognised falls back to text instead of stopping the start.
    service::UseLogFormat(
        service::ParseLogFormat(config.LogFormat).value_or(service::LogFormat::Text));
}

// Needs no stopped service, unlike Restore. A failed copy is reported by exception, which main
// turns into status 1; only the PostgreSQL refusal is a usage error.
int Backup(const service::ServiceConfig& config, const std::string& file) {
    if (!config.Database.empty()) {
        engine::Log::Error("--backup copies SQLite storage; back up PostgreSQL with pg_dump");
        return apps::USAGE_ERROR;
    }
    service::BackupDatabase(config.DataDir / "vantor.db", std::filesystem::absolute(file));
    engine::Log::Info("backup written to " + file);
    return 0;
}

// Takes its paths the other way round from Backup: the backup file is the source and comes first,
// the live database second.
int Restore(const service::ServiceConfig& config, const std::string& file) {
    if (!config.Database.empty()) {
        engine::Log::Error(
            "--restore puts SQLite storage back; restore PostgreSQL with "
            "pg_restore");
        return apps::USAGE_ERROR;
    }
    service::RestoreDatabase(std::filesystem::absolute(file), config.DataDir / "vantor.db");
    engine::Log::Info("restored " + file + " into " + config.DataDir.string());
    return 0;
}

// Opening the storage is what brings the schema up to date, so the result is dropped. The folder
// is made first, which lets this run on a machine where the service has never started.
int MigrateOnly(const service::ServiceConfig& config) {
    engine::files::CreatePrivateFolders(config.DataDir);
    service::OpenStorage(config);
    engine::Log::Info("schema up to date");
    return 0;
}

// Room for every connection the limits allow, with the database and the log beside them.
void RaiseFileLimit(const service::ServiceConfig& config) {
    rlimit files{};
    // The 256 is for files other than connections: 1000 connections ask for 1256. A negative limit
    // counts as 0.
    auto wanted = rlim_t(std::max(0, config.Http.MaxConnections)) + 256;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < wanted) {
        // The soft limit is only ever raised, and no further than the hard one. With 1256 wanted
        // and a soft limit of 1024, a hard limit of 4096 gives 1256 and one of 1200 gives 1200.
        files.rlim_cur = std::min(wanted, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// Binds, serves and says where; tells systemd it is ready (bound, storage open) and pings its
// watchdog from the serving loops.
void StartServing(service::WebService& web) {
    // A zero interval means no watchdog is asked for. Pinging at a third of it, every 10 s for a
    // 30 s watchdog, leaves room for a late ping.
    if (auto every = service::systemd::WatchdogInterval(); every.count() > 0)
        web.SetHeartbeat(service::systemd::WatchdogPing,
                         std::chrono::duration_cast<std::chrono::milliseconds>(every / 3));
    // The port really bound, which differs from the configured one when that is 0, so the lines
    // below print this.
    int chosen = web.Start();
    const auto& config = web.Config();
    const std::string& host = web.Config().Bind;
    bool v6 = host.find(':') != std::string::npos;
    std::printf("listening on https://%s%s%s:%d\n", v6 ? "[" : "", host.c_str(), v6 ? "]" : "",
                chosen);
    // Standard output is fully buffered when it is a pipe, so a parent waiting for this line would
    // not see it without the flush.
    std::fflush(stdout);
    engine::Log::Info("data in " + web.Config().DataDir.string());
    if (!web.CaFile().empty()) engine::Log::Info("clients trust " + web.CaFile().string());
    // Without a web build nothing is said here: /play/ itself says how to get one.
    std::error_code ec;
    bool served = !config.WebFolder.empty();
    if (served && !std::filesystem::is_directory(config.WebFolder, ec))
        engine::Log::Warning("web folder " + config.WebFolder.string() +
                             " is not a folder: /play/ answers 404");
    else if (served)
        engine::Log::Info("the game in a browser: https://" + (v6 ? "[" + host + "]" : host) + ":" +
                          std::to_string(chosen) + "/play/ (from " + config.WebFolder.string() +
                          ")");
    if (web.MetricsPort() >= 0)
        engine::Log::Info("metrics on http://" + web.Config().MetricsBind + ":" +
                          std::to_string(web.MetricsPort()) + "/metrics");
    // Comes last, so units ordered after this one start only once the port answers.
    service::systemd::Ready();
}

void StopWhenStdinCloses() {
    std::thread([] {
        char buf[256];
        // What arrives is thrown away; only the end of input, or a read error, ends the loop.
        while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
        }
        // Every thread blocks SIGTERM, so it stays pending until sigwait takes it, and the stop is
        // the same orderly one as for a signal from outside.
        kill(getpid(), SIGTERM);
    }).detach();
}

// Serves until SIGINT or SIGTERM; each SIGHUP reloads the certificate and key.
void ServeUntilStopped(service::WebService& web, const sigset_t& signals) {
    for (;;) {
        int sig = 0;
        // A signal that arrives during a reload stays pending and is taken on the next round.
        // Several SIGHUPs pending together count as one.
        sigwait(&signals, &sig);
        if (sig != SIGHUP) {
            engine::Log::Info("stopping (signal " + std::to_string(sig) + ")");
            service::systemd::Stopping();
            web.Stop();
            return;
        }
        service::systemd::Reloading();
        try {
            web.ReloadCertificates();
            engine::Log::Info("certificate reloaded");
        } catch (const std::exception& e) {
            engine::Log::Error(std::string(e.what()) + "; the certificate in use is kept");
        }
        // Sent after a failed reload as well, since systemd would otherwise go on seeing the
        // service as reloading.
        service::systemd::Ready();
    }
}

int Serve(const service::ServiceConfig& config, const CommandLine& o, const sigset_t& signals) {
    RaiseFileLimit(config);
    engine::files::CreatePrivateFolders(config.DataDir);
    // Needs the folder to exist already. Declared before `web`, so it is released after the
    // service is destroyed, and a waiting restore can't begin while the database is still open.
    service::FolderLock running(config.DataDir, false);
    if (!config.Database.empty())
        engine::Log::Info("database " + service::RedactedDatabaseUrl(config.Database));
    service::WebService web(config);
    StartServing(web);
    if (o.stdinEof) StopWhenStdinCloses();
    ServeUntilStopped(web, signals);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine o;
    if (auto status = ParseCommandLine(argc, argv, o)) return *status;
    // Answered before any settings are read, so it works even when service.toml is broken.
    if (o.helpSettings) {
        std::fputs(service::SettingsReference().c_str(), stdout);
        return 0;
    }
    // Has to stay ahead of SetUpLog and Serve, which start threads that must inherit the mask.
    sigset_t signals = BlockSignals();
    service::ServiceConfig config;
    if (auto status = LoadSettings(o, config)) return *status;
    SetUpLog(config);
    try {
        // When several of these are given, the first in this order runs and the others are
        // ignored.
        if (!o.backup.empty()) return Backup(config, o.backup);
        if (!o.restore.empty()) return Restore(config, o.restore);
        if (o.migrateOnly) return MigrateOnly(config);
        return Serve(config, o, signals);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return 1;
    }
}
