// The reference web service: HTTPS on loopback by default, data in one folder.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "apps/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/store/SafeFiles.h"
#include "service/PgStorage.h"
#include "service/WebService.h"

namespace {

const char* const HELP_FOOTER = R"(Environment:
  VANTOR_LOG_LEVEL       as --log-level
  VANTOR_LOG_QUIET=1     no log lines on standard error
  VANTOR_DEFAULT_PASSWORD_DIGEST
                         digest a new player's record carries until a password is chosen (else
                         DefaultPasswordDigest in the client's settings.toml, as the client reads
                         it: VANTOR_DATA_DIR or $XDG_CONFIG_HOME/vantor)

Files, in the --data-dir folder:
  service.toml           settings (accepted versions, address, mail relay, limits, hashing cost)
  vantor.db              the SQLite database (and its -wal and -shm files), unless a
                         PostgreSQL database is set (database = "postgresql://..." or
                         --database; VANTOR_DATABASE_URL also)
  uploads/               uploaded files
  ca.pem, server.pem, server-key.pem
                         the private authority and the certificate made on first start, unless
                         --cert and --key are given

Standard output has one line, "listening on https://ADDR:PORT"; the log goes to standard error.
Exit status: 0 stopped by a signal, 1 it could not start, 2 a usage error or a service.toml it
can't read.)";

}  // namespace

// The order matters: options are parsed first, signals are blocked before any thread is started,
// settings are merged before they are checked, and the file limit is raised before the service
// opens connections. The main thread then only waits for a signal.
int main(int argc, char** argv) {
    CLI::App app{"Vantor reference web service"};
    service::ServiceConfig config;
    std::string dataDir = "vantor-service-data";
    // An empty string means the option was not given, so the value from service.toml stays.
    std::string bind, cert, key, smtpUrl, feedback, database;
    bool migrateOnly = false;
    // -1 means not given, because 0 is a valid choice that asks for a free port.
    int port = -1;
    app.add_option("--data-dir", dataDir, "Database, certificates, uploads and service.toml")
        ->capture_default_str();
    app.add_option("--bind", bind, "Address to listen on (default 127.0.0.1)");
    app.add_option("--port", port, "Port to listen on; 0 picks a free one (default 0)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--cert", cert,
                   "Server certificate chain (PEM); without it one is made on first start");
    app.add_option("--key", key, "Private key of --cert (PEM)");
    app.add_option("--smtp-url", smtpUrl,
                   "SMTP relay for the outbox, e.g. smtps://smtp.example.org:465");
    app.add_option("--feedback-address", feedback, "Where \"SendMail\" messages go");
    app.add_option("--database", database,
                   "PostgreSQL database to share with other service processes, e.g. "
                   "postgresql://vantor@db.example.org/vantor (default: SQLite in --data-dir)");
    app.add_flag("--migrate-only", migrateOnly,
                 "Bring the database's schema up to date, then exit (0 done, 1 it failed)");
    bool stdinEof = false;
    app.add_flag(
        "--stop-on-stdin-eof", stdinEof,
        "Stop when standard input closes (a parent holding the other end of a pipe has gone)");
    apps::AddCommonOptions(app, "vantor-service");
    app.footer(HELP_FOOTER);
    if (auto status = apps::Parse(app, argc, argv)) return *status;
    // Its log is read later, beside other services' logs: each line says when.
    engine::Log::SetTimestamps(true);

    // Signals are taken by sigwait below, so every thread started from here on blocks them.
    sigset_t signals;
    // New threads inherit the mask. A blocked signal stays pending until sigwait takes it;
    // unblocked, its default action would end the process before web.Stop() could run.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the other side has closed then returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    // A line per request: written in batches by a thread of their own (started here, so it
    // blocks the signals too), not one write each under the console's lock.
    engine::Log::SetBatchedConsole(true);

    try {
        // Made absolute once, so the paths built from it don't depend on the working directory.
        config.DataDir = std::filesystem::absolute(dataDir);
        try {
            // Read before the command line's values are applied, so those win. The inner catch
            // gives a bad file the usage status, while the outer one returns 1 for later failures.
            service::ApplyServiceToml(config, config.DataDir / "service.toml");
        } catch (const std::exception& e) {
            engine::Log::Error(e.what());
            return apps::USAGE_ERROR;
        }
        if (!bind.empty()) config.Bind = bind;
        if (port >= 0) config.Port = port;
        if (!cert.empty()) config.CertFile = cert;
        if (!key.empty()) config.KeyFile = key;
        if (!smtpUrl.empty()) config.SmtpUrl = smtpUrl;
        if (!feedback.empty()) config.FeedbackAddress = feedback;
        // The environment keeps a password out of the command line, which other users can read.
        if (const char* env = std::getenv("VANTOR_DATABASE_URL"); env && *env && database.empty())
            config.Database = env;
        // For the database, --database beats VANTOR_DATABASE_URL, which beats service.toml. An
        // environment variable set to nothing counts as unset.
        if (!database.empty()) config.Database = database;
        // Ends before the certificate check and before anything listens. A failure in here reaches
        // the outer catch and exits with 1.
        if (migrateOnly) {
            engine::Log::SetTimestamps(true);
            engine::files::CreatePrivateFolders(config.DataDir);
            service::OpenStorage(config);
            engine::Log::Info("schema up to date");
            return 0;
        }
        // Both empty or both set pass. Checked after merging, so one may come from service.toml
        // and the other from the command line.
        if (config.CertFile.empty() != config.KeyFile.empty()) {
            engine::Log::Error(
                "--cert and --key go together (on the command line or in service.toml)");
            return apps::USAGE_ERROR;
        }

        // Room for every connection the limits allow, with the database and the log beside them.
        rlimit files{};
        // rlim_t is unsigned, so a negative limit would turn into a huge number without the max.
        // 1000 connections ask for 1256 files.
        auto wanted = rlim_t(std::max(0, config.Http.MaxConnections)) + 256;
        // Only the soft limit is raised, and no further than the hard one: with 1256 wanted and a
        // soft limit of 1024, a hard limit of 4096 gives 1256 and one of 1100 gives 1100. If
        // either call fails, the service starts with the limit it has.
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < wanted) {
            files.rlim_cur = std::min(wanted, files.rlim_max);
            setrlimit(RLIMIT_NOFILE, &files);
        }
        if (!config.Database.empty())
            engine::Log::Info("database " + service::RedactedDatabaseUrl(config.Database));
        service::WebService web(config);
        int chosen = web.Start();
        const std::string& host = web.Config().Bind;
        bool v6 = host.find(':') != std::string::npos;
        std::printf("listening on https://%s%s%s:%d\n", v6 ? "[" : "", host.c_str(), v6 ? "]" : "",
                    chosen);
        // Output to a pipe is buffered in full, so without the flush a parent process waiting for
        // this line would not see it.
        std::fflush(stdout);
        engine::Log::Info("data in " + config.DataDir.string());
        if (!web.CaFile().empty()) engine::Log::Info("clients trust " + web.CaFile().string());

        if (stdinEof) {
            // Reads and drops the input until it closes, then signals its own process, so this
            // stop takes the same path as one from outside. It runs detached because the read can
            // block for as long as the service lives, and it captures nothing that main owns.
            std::thread([] {
                char buf[256];
                while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
                }
                kill(getpid(), SIGTERM);
            }).detach();
        }
        // Runs until SIGINT, SIGTERM or SIGHUP.
        int sig = 0;
        // The signals are still blocked here, so one that arrived during start-up is pending and
        // is taken at once.
        sigwait(&signals, &sig);
        engine::Log::Info("stopping (signal " + std::to_string(sig) + ")");
        web.Stop();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return 1;
    }
    return 0;
}
