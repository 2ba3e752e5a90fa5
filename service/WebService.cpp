#include "service/WebService.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/crypto/Certificates.h"
#include "engine/store/SafeFiles.h"
#include "engine/store/Settings.h"
#include "service/Api.h"
#include "service/Mailer.h"
#include "service/Passwords.h"
#include "service/SqliteStorage.h"

namespace service {
namespace {

constexpr const char* ROUTE = R"(/WebService/api/Master/([^/]+))";
constexpr const char* PREFIX = "/WebService/api/Master/";

// Certificates made here stay valid this long; renewed when fewer than 30 days remain.
constexpr int CERT_DAYS = 825;

thread_local std::chrono::steady_clock::time_point t_requestStart;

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
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!cert) return false;
    std::time_t soon = std::time(nullptr) + 30 * 24 * 3600;
    bool good = X509_cmp_time(X509_get0_notAfter(cert), &soon) > 0;
    X509_free(cert);
    return good;
}

// Only the function's own name goes to the log, and only when it looks like one.
std::string LoggedFunction(const std::string& path) {
    if (path.rfind(PREFIX, 0) != 0) return "-";
    std::string name = path.substr(std::strlen(PREFIX));
    if (name.empty() || name.size() > 64) return "-";
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) return "-";
    return name;
}

}  // namespace

struct WebService::Impl {
    ServiceConfig config;
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
    std::filesystem::path caFile;
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<Passwords> passwords;
    std::unique_ptr<Mailer> mailer;
    std::unique_ptr<Api> api;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    std::mutex logMutex;
    std::mutex stateMutex;
    std::condition_variable stopped;
    bool running = false;

    void Log(std::string_view line) {
        std::lock_guard lock(logMutex);
        if (config.RequestLog) {
            config.RequestLog(line);
        } else {
            engine::Log::Info(line);
        }
    }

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
        engine::files::WriteFileAtomically(
            certFile, certs.server.certificatePem + certs.authority.certificatePem);
        engine::files::WriteFileAtomically(caFile, certs.authority.certificatePem);
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        ApiRequest r;
        r.Function = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        r.Body = req.body;
        r.RemoteAddress = req.remote_addr;
        r.VersionHeader = req.get_header_value("Version");
        r.PlatformHeader = req.get_header_value("Platform");
        ApiReply reply = api->Call(r);
        res.status = reply.Status;
        if (!reply.Body.empty()) res.set_content(reply.Body, "application/json; charset=utf-8");
    }
};

WebService::WebService(ServiceConfig config) : _impl(std::make_unique<Impl>()) {
    auto& d = *_impl;
    // The records read the client settings (a new player's default digest) on first use, and
    // that first load is not safe from many threads at once: load them here, before serving.
    (void)engine::Settings::Current();
    d.config = std::move(config);
    if (d.config.DataDir.empty()) throw std::runtime_error("no data folder given");
    engine::files::CreatePrivateFolders(d.config.DataDir);
    d.PrepareCertificates();
    d.storage = std::make_unique<SqliteStorage>(d.config.DataDir / "vantor.db");
    d.passwords = std::make_unique<Passwords>(d.config.Argon2);
    d.mailer = std::make_unique<Mailer>(d.config, *d.storage);
    d.api = std::make_unique<Api>(d.config, *d.storage, *d.passwords, d.mailer.get(),
                                  d.config.DataDir / "uploads",
                                  [impl = _impl.get()](std::string_view line) { impl->Log(line); });

    std::string cert = d.certFile.string(), key = d.keyFile.string();
    d.server = std::make_unique<httplib::SSLServer>([cert, key](SSL_CTX& ctx) {
        SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
        SSL_CTX_set_options(&ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
        return SSL_CTX_use_certificate_chain_file(&ctx, cert.c_str()) == 1 &&
               SSL_CTX_use_PrivateKey_file(&ctx, key.c_str(), SSL_FILETYPE_PEM) == 1 &&
               SSL_CTX_check_private_key(&ctx) == 1;
    });
    if (!d.server->is_valid())
        throw std::runtime_error("can't use the certificate " + cert + " with its key");

    auto& s = *d.server;
    int threads = std::max(4, d.config.Threads);
    s.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(100000);
    // Longer than the client keeps an idle connection for reuse (1 s), so what it picks from its
    // pool is still open here; short, because on stop a worker notices only when its idle
    // connection times out.
    s.set_keep_alive_timeout(2);
    s.set_read_timeout(10);
    s.set_write_timeout(10);
    s.set_payload_max_length(Api::MAX_UPLOAD_BODY);
    s.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_logger([impl = _impl.get()](const httplib::Request& req, const httplib::Response& res) {
        double ms = 0;
        if (t_requestStart.time_since_epoch().count() != 0)
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           t_requestStart)
                     .count();
        t_requestStart = {};
        char line[160];
        std::snprintf(line, sizeof line, "request %s %d %.2f ms", LoggedFunction(req.path).c_str(),
                      res.status, ms);
        impl->Log(line);
    });
    s.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.body.clear();
        });
    auto handler = [impl = _impl.get()](const httplib::Request& req, httplib::Response& res) {
        impl->Handle(req, res);
    };
    s.Get(ROUTE, handler);
    s.Post(ROUTE, handler);
}

WebService::~WebService() {
    Stop();
}

int WebService::Start() {
    auto& d = *_impl;
    // The socket layer would keep only the low 16 bits and listen elsewhere than asked.
    if (d.config.Port < 0 || d.config.Port > 65535)
        throw std::runtime_error("port " + std::to_string(d.config.Port) + " is not 0 to 65535");
    if (d.config.Port == 0) {
        d.port = d.server->bind_to_any_port(d.config.Bind);
        if (d.port <= 0) throw std::runtime_error("can't listen on " + d.config.Bind);
    } else {
        if (!d.server->bind_to_port(d.config.Bind, d.config.Port))
            throw std::runtime_error("can't listen on " + d.config.Bind + ":" +
                                     std::to_string(d.config.Port));
        d.port = d.config.Port;
    }
    {
        std::lock_guard lock(d.stateMutex);
        d.running = true;
    }
    d.thread = std::thread([&d] {
        d.server->listen_after_bind();
        std::lock_guard lock(d.stateMutex);
        d.running = false;
        d.stopped.notify_all();
    });
    return d.port;
}

void WebService::Stop() {
    auto& d = *_impl;
    if (d.thread.joinable()) {
        // stop() only reaches a server that has entered its accept loop.
        for (int i = 0; i < 5000 && !d.server->is_running(); ++i) {
            {
                std::lock_guard lock(d.stateMutex);
                if (!d.running) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (d.server) d.server->stop();
    if (d.thread.joinable()) d.thread.join();
}

void WebService::Wait() {
    auto& d = *_impl;
    std::unique_lock lock(d.stateMutex);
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
std::filesystem::path WebService::DatabaseFile() const {
    return _impl->config.DataDir / "vantor.db";
}
Storage& WebService::Store() {
    return *_impl->storage;
}
const ServiceConfig& WebService::Config() const {
    return _impl->config;
}

}  // namespace service
