/*
 * Runs an HTTPS service from a configuration: it picks or makes the certificate, opens the
 * storage, and joins the password hasher, mailer, API, web folder and metrics behind one request
 * handler. The constructor builds the parts in dependency order, with the HTTPS server last
 * because its callbacks use the others. Start binds the ports and begins serving. Each request
 * then goes through Handle, which chooses between health, metrics, the game's files and the API,
 * while a separate callback logs and counts it. Stop drains the server and wakes whoever blocks in
 * Wait; the destructor calls Stop before it frees the parts that handlers use.
 */
#include "service/WebService.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/crypto/Certificates.h"
#include "engine/store/SafeFiles.h"
#include "service/Api.h"
#include "service/HttpsServer.h"
#include "service/Mailer.h"
#include "service/Metrics.h"
#include "service/Passwords.h"
#include "service/PgStorage.h"
#include "service/ServiceLog.h"
#include "service/SqliteStorage.h"
#include "service/WebFolder.h"

namespace service {
namespace {

// The closing slash is part of the prefix, so what follows it is the bare function name.
constexpr const char* PREFIX = "/WebService/api/Master/";

// Certificates made here stay valid this long; renewed when fewer than 30 days remain.
constexpr int CERT_DAYS = 825;

// A file that is missing or can't be opened gives an empty string, not an error;
// CertificateStillGood counts on that.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the PEM certificate in `file` is readable and valid for at least 30 more days.
bool CertificateStillGood(const std::filesystem::path& file) {
    std::string pem = ReadFile(file);
    if (pem.empty()) return false;
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    // Only the first certificate in the file is read. PrepareCertificates writes the server's own
    // one ahead of the authority's, so it is the server's expiry that gets checked.
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!cert) return false;
    std::time_t soon = std::time(nullptr) + 30 * 24 * 3600;
    // The comparison gives 0 for a date it can't parse, so an unreadable expiry counts as not
    // good, and the certificate is made again.
    bool good = X509_cmp_time(X509_get0_notAfter(cert), &soon) > 0;
    X509_free(cert);
    return good;
}

// Only the function's own name goes to the log, and only when it looks like one.
std::string_view LoggedFunction(std::string_view path) {
    // The result is a view into the path (or the literal "-"), so it must not outlive the path it
    // came from.
    if (path.rfind(PREFIX, 0) != 0) return "-";
    std::string_view name = path.substr(std::strlen(PREFIX));
    if (name.empty() || name.size() > 64) return "-";
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) return "-";
    return name;
}

// The function a path names, as the single segment after the prefix; empty for other paths.
std::string FunctionOf(std::string_view path) {
    // Unlike LoggedFunction this sets no limit on length or letters, since its result is looked up
    // and not logged. A second segment or a trailing slash gives an empty name: "Foo" after the
    // prefix passes, "Foo/" and "Foo/Bar" do not.
    if (path.rfind(PREFIX, 0) != 0) return {};
    std::string_view name = path.substr(std::strlen(PREFIX));
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    return std::string(name);
}

// Answers under way get this long to finish when the service stops.
constexpr int STOP_GRACE_SECONDS = 10;

}  // namespace

// No database setting means the SQLite file in the data folder. Anything else must be a PostgreSQL
// address, and the error shows only its redacted form because such an address can hold a password.
std::unique_ptr<Storage> OpenStorage(const ServiceConfig& config) {
    if (config.Database.empty())
        return std::make_unique<SqliteStorage>(config.DataDir / "vantor.db");
    if (!IsPostgresUrl(config.Database))
        throw std::runtime_error("database: not a postgresql:// address: " +
                                 RedactedDatabaseUrl(config.Database));
    // A connection for each serving thread and one for the outbox's sender.
    return std::make_unique<PgStorage>(config.Database, ServingThreads(config) + 1);
}

// Both the connection pool and Start take their size from here, so the two stay in step. A setting
// of 0 gives 4 threads and a pool of 5; a setting of 16 gives 16 and 17.
int ServingThreads(const ServiceConfig& config) {
    return std::max(4, config.Threads);
}

// The callbacks hold a raw pointer to this object. It stays good because the object lives on the
// heap and its owner can't be copied.
struct WebService::Impl {
    ServiceConfig config;
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
    std::filesystem::path caFile;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<Passwords> passwords;
    std::unique_ptr<Mailer> mailer;
    std::unique_ptr<Api> api;
    std::unique_ptr<HttpsServer> server;
    std::unique_ptr<WebFolder> web;
    Metrics metrics;
    // The metrics' own plain-HTTP listener (loopback by default), on a thread of its own.
    std::unique_ptr<httplib::Server> metricsServer;
    std::thread metricsThread;
    // Stays -1 until the listener is bound, which is also what a disabled listener reports.
    int metricsPort = -1;
    int port = 0;
    std::mutex logMutex;
    std::mutex stateMutex;
    std::condition_variable stopped;
    // Guarded by stateMutex and paired with the condition variable: Start sets it, Stop clears it,
    // and Wait sleeps while it is true.
    bool running = false;
    // Atomic because serving threads read it in Health while another thread is in Stop. Nothing
    // sets it back to false.
    std::atomic<bool> stopping{false};

    void Log(std::string_view line) {
        if (config.RequestLog) {
            // A sink of the caller's gets one line at a time.
            std::lock_guard lock(logMutex);
            config.RequestLog(line);
        } else {
            // The log writes each line whole by itself: no lock of ours for every request.
            engine::Log::Info(line);
        }
    }

    // Settles the three paths that the rest of the service uses. Given files are taken as they
    // are, and caFile then stays empty; giving just one of the two is an error. Otherwise the
    // files in the data folder are reused if key and authority exist and the certificate has
    // enough time left, and all three are made anew if not.
    void PrepareCertificates() {
        if (!config.CertFile.empty() || !config.KeyFile.empty()) {
            if (config.CertFile.empty() || config.KeyFile.empty())
                throw std::runtime_error("--cert and --key go together");
            certFile = config.CertFile;
            keyFile = config.KeyFile;
            return;
        }
        certFile = config.DataDir / "server.pem";
        keyFile = config.DataDir / "server-key.pem";
        caFile = config.DataDir / "ca.pem";
        std::error_code ec;
        if (std::filesystem::exists(keyFile, ec) && std::filesystem::exists(caFile, ec) &&
            CertificateStillGood(certFile))
            return;
        // The authority's key is not kept: when the certificate needs renewing, a new authority
        // and certificate are made together and clients read the new ca.pem.
        auto certs = engine::crypto::MakeLocalCertificates({"localhost"}, {"127.0.0.1"}, CERT_DAYS);
        engine::files::WriteFileAtomically(keyFile, certs.server.privateKeyPem, true);
        // The server's certificate comes first and its authority after it, the order a TLS chain
        // file needs.
        engine::files::WriteFileAtomically(
            certFile, certs.server.certificatePem + certs.authority.certificatePem);
        engine::files::WriteFileAtomically(caFile, certs.authority.certificatePem);
    }

    std::string MetricsText() {
        MetricsSample sample;
        sample.Http = server->Figures();
        sample.Hashes = passwords->Figures();
        // Only PostgreSQL storage has a pool; with SQLite the sample's pool fields keep their
        // defaults.
        if (auto* pg = dynamic_cast<PgStorage*>(storage.get())) {
            auto pool = pg->PoolFigures();
            sample.HasPool = true;
            sample.PoolSize = pool.Size;
            sample.PoolInUse = pool.InUse;
            sample.PoolWaits = pool.Waits;
        }
        auto mail = mailer->Figures();
        sample.MailsQueued = mail.Queued;
        sample.MailsSent = mail.Sent;
        sample.MailsFailed = mail.Failed;
        return metrics.Render(sample);
    }

    // A negative port turns the listener off, 0 lets the system choose one, and a positive one is
    // taken exactly. Binding happens on the caller's thread, so a failure throws out of Start;
    // only the accept loop moves to the new thread.
    void StartMetricsListener() {
        if (config.MetricsPort < 0) return;
        metricsServer = std::make_unique<httplib::Server>();
        // One thread answers: a scrape every few seconds needs no more.
        metricsServer->new_task_queue = [] { return new httplib::ThreadPool(1); };
        metricsServer->Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(MetricsText(), "text/plain; version=0.0.4; charset=utf-8");
        });
        metricsPort = config.MetricsPort == 0
                          ? metricsServer->bind_to_any_port(config.MetricsBind)
                          : (metricsServer->bind_to_port(config.MetricsBind, config.MetricsPort)
                                 ? config.MetricsPort
                                 : -1);
        if (metricsPort < 0)
            throw std::runtime_error("can't listen for metrics on " + config.MetricsBind + ":" +
                                     std::to_string(config.MetricsPort));
        // The thread borrows the server through a raw pointer, so StopMetricsListener must join it
        // before the server is freed.
        metricsThread = std::thread([srv = metricsServer.get()] { srv->listen_after_bind(); });
    }

    void StopMetricsListener() {
        if (!metricsServer) return;
        metricsServer->stop();
        // The thread was never started if binding failed, hence the check.
        if (metricsThread.joinable()) metricsThread.join();
        metricsServer.reset();
    }

    // For load balancers: 200 while this process serves and its database answers.
    HttpAnswer Health() {
        // Checked before the database is asked, so that a balancer sees the shutdown while answers
        // under way still finish.
        if (stopping) return {503, "stopping\n", "text/plain; charset=utf-8"};
        try {
            storage->Ping();
        } catch (const std::exception& e) {
            metrics.DatabaseError();
            // The exception's text goes to the log only; the caller gets a fixed message.
            Log(std::string("health: ") + e.what());
            return {503, "database unavailable\n", "text/plain; charset=utf-8"};
        }
        return {200, "ok\n", "text/plain; charset=utf-8"};
    }

    // The order of the checks matters. Health and metrics are matched by exact path and GET. Paths
    // of the game go to the web folder with any method, before the GET and POST check that applies
    // to functions. Whatever is left without a function name is 404.
    HttpAnswer Handle(const HttpRequest& req) {
        if (req.Path == "/health" && req.Method == "GET") return Health();
        if (req.Path == "/metrics" && req.Method == "GET" && config.MetricsOnServicePort)
            return {200, MetricsText(), "text/plain; version=0.0.4; charset=utf-8"};
        std::string function = FunctionOf(req.Path);
        if (function.empty() && WebFolder::Claims(req.Path)) return web->Serve(req);
        if (function.empty() || (req.Method != "GET" && req.Method != "POST")) return {404, "", ""};
        // An over-long body of a known function is 413; an unknown one stays unknown.
        if (req.BodyRefused) return {Api::IsFunction(function) ? 413 : 404, "", ""};
        ApiRequest r;
        r.Function = std::move(function);
        r.Body = req.Body;
        r.RemoteAddress = req.RemoteAddress;
        r.VersionHeader = req.Header("Version");
        r.PlatformHeader = req.Header("Platform");
        ApiReply reply = api->Call(r);
        return {reply.Status, std::move(reply.Body), "application/json; charset=utf-8"};
    }
};

// If a step throws, ~WebService does not run and only the members built so far are destroyed. The
// data folder has to exist before certificates or a database are written into it, and the storage
// before the mailer and API that are given it.
WebService::WebService(ServiceConfig config) : _impl(std::make_unique<Impl>()) {
    auto& d = *_impl;
    d.config = std::move(config);
    if (d.config.DataDir.empty()) throw std::runtime_error("no data folder given");
    engine::files::CreatePrivateFolders(d.config.DataDir);
    d.PrepareCertificates();
    d.storage = OpenStorage(d.config);
    d.web = std::make_unique<WebFolder>(d.config.WebFolder);
    d.passwords = std::make_unique<Passwords>(d.config.Argon2, d.config.HashPool);
    d.mailer = std::make_unique<Mailer>(d.config, *d.storage);
    d.api = std::make_unique<Api>(d.config, *d.storage, *d.passwords, d.mailer.get(),
                                  d.config.DataDir / "uploads",
                                  [impl = _impl.get()](std::string_view line) {
                                      // The handlers' failures: storage errors, mostly.
                                      if (line.rfind("error in ", 0) == 0)
                                          impl->metrics.DatabaseError();
                                      impl->Log(line);
                                  });

    // Runs for the log and the metrics alike. An unknown but well-formed name is logged as sent
    // yet counted as "other", so made-up names can't add new metric series. The time arrives in
    // milliseconds and is counted in seconds: 250 becomes 0.25.
    auto logger = [impl = _impl.get()](std::string_view path, int status, double ms,
                                       std::string_view id) {
        std::string_view function = LoggedFunction(path);
        if (function == "-" && path == "/health") function = "health";
        if (function == "-" && path == "/metrics") function = "metrics";
        if (function == "-" && WebFolder::Claims(path)) function = "play";
        impl->metrics.Request(Api::IsFunction(function) || function == "health" ||
                                      function == "metrics" || function == "play"
                                  ? function
                                  : std::string_view("other"),
                              status, ms / 1000);
        // A caller's sink gets the finished line through Log, which takes the lock; without one,
        // LogRequest writes it directly.
        if (impl->config.RequestLog) {
            impl->Log(RequestLine(function, status, ms, id));
        } else {
            LogRequest(function, status, ms, id);
        }
    };
    // A request beyond its function's body limit is refused before its body is kept.
    auto bodyLimit = [](std::string_view path) { return Api::BodyLimit(FunctionOf(path)); };
    d.server = std::make_unique<HttpsServer>(
        d.certFile.string(), d.keyFile.string(), d.config.Http,
        [impl = _impl.get()](const HttpRequest& req) { return impl->Handle(req); }, bodyLimit,
        logger);
}

WebService::~WebService() {
    Stop();
    // The sender first (it may be using the storage), then the pool.
    _impl->mailer.reset();
    // The API was built on the storage, so it goes before it. Stop has already ended the serving
    // threads that call it.
    _impl->api.reset();
    _impl->storage.reset();
}

// The range check comes first: 70000, cut to 16 bits, would have become port 4464. The metrics
// listener starts before the serving threads, so if its port is taken, Start throws before any
// request is answered.
int WebService::Start() {
    auto& d = *_impl;
    // The socket layer would keep only the low 16 bits and listen elsewhere than asked.
    if (d.config.Port < 0 || d.config.Port > 65535)
        throw std::runtime_error("port " + std::to_string(d.config.Port) + " is not 0 to 65535");
    d.port = d.server->Bind(d.config.Bind, d.config.Port);
    {
        std::lock_guard lock(d.stateMutex);
        d.running = true;
    }
    d.StartMetricsListener();
    d.server->Start(ServingThreads(d.config));
    return d.port;
}

void WebService::SetHeartbeat(std::function<void()> beat, std::chrono::milliseconds every) {
    _impl->server->SetHeartbeat(std::move(beat), every);
}

// Reads the paths chosen at construction again and makes nothing new: a self-made certificate
// close to expiry is renewed only when a service is constructed.
void WebService::ReloadCertificates() {
    auto& d = *_impl;
    d.server->ReloadCertificate(d.certFile.string(), d.keyFile.string());
}

int WebService::MetricsPort() const {
    return _impl->metricsPort;
}

std::string WebService::MetricsText() {
    return _impl->MetricsText();
}

// The metrics listener stays up while answers finish and closes after them. Clearing the flag
// comes last, so Wait returns only once serving has ended.
void WebService::Stop() {
    auto& d = *_impl;
    d.stopping = true;
    if (d.server) d.server->Stop(STOP_GRACE_SECONDS);
    d.StopMetricsListener();
    // Changing the flag under the lock keeps the wake-up from falling between a waiter's check and
    // its sleep.
    std::lock_guard lock(d.stateMutex);
    d.running = false;
    d.stopped.notify_all();
}

void WebService::Wait() {
    auto& d = *_impl;
    std::unique_lock lock(d.stateMutex);
    // The condition covers spurious wake-ups and a Stop that came first. Before Start it is
    // already met, so Wait returns at once.
    d.stopped.wait(lock, [&] { return !d.running; });
}

int WebService::Port() const {
    return _impl->port;
}
const std::string& WebService::Bind() const {
    return _impl->config.Bind;
}
std::filesystem::path WebService::CaFile() const {
    return _impl->caFile;
}
// Built from the data folder alone, so it names the SQLite path even when PostgreSQL is in use.
// The file name must match the one in OpenStorage.
std::filesystem::path WebService::DatabaseFile() const {
    return _impl->config.DataDir / "vantor.db";
}
Storage& WebService::Store() {
    return *_impl->storage;
}
const Mailer& WebService::Mail() const {
    return *_impl->mailer;
}
const ServiceConfig& WebService::Config() const {
    return _impl->config;
}

}  // namespace service
