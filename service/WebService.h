#pragma once
// The reference web service: HTTPS only, every web function under /WebService/api/Master/,
// SQLite storage (or a PostgreSQL database that several processes share), "GET /health" for load
// balancers, one log line per request (function, status, time; never a body).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "service/ServiceConfig.h"
#include "service/Storage.h"

namespace service {

class Mailer;

// The storage the settings name, its schema brought up to date. Throws std::runtime_error.
std::unique_ptr<Storage> OpenStorage(const ServiceConfig& config);

// How many threads answer requests with these settings.
int ServingThreads(const ServiceConfig& config);

class WebService {
public:
    // Opens the storage and prepares the certificate (made and written on first start when no
    // files are given). Throws std::runtime_error when it can't.
    explicit WebService(ServiceConfig config);
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Binds and serves on background threads; returns the port (the one chosen for port 0).
    // Throws std::runtime_error when the address can't be bound.
    int Start();
    // Stops accepting, lets the answers under way finish (a few seconds at most) and waits for
    // the serving threads; the database connections close with the object.
    void Stop();
    // Blocks until Stop (from another thread or a signal handler's helper).
    void Wait();
    // `beat` runs every `every` while the serving loops all come round (a watchdog's ping).
    // Before Start.
    void SetHeartbeat(std::function<void()> beat, std::chrono::milliseconds every);
    // Reads the certificate and key files again for the connections made from now on; those
    // open keep theirs. Throws std::runtime_error, the pair in use kept, when the new one can't
    // be used.
    void ReloadCertificates();
    // The metrics listener's port; -1 when there is none.
    int MetricsPort() const;
    // What GET /metrics answers.
    std::string MetricsText();

    int Port() const;
    const std::string& Bind() const;
    // DIR/ca.pem when the service made its own certificate; empty with given files.
    std::filesystem::path CaFile() const;
    std::filesystem::path DatabaseFile() const;
    Storage& Store();
    // The outbox's sender, which alone can open the sealed bodies it queued.
    const Mailer& Mail() const;
    const ServiceConfig& Config() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace service
