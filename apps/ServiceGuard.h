#pragma once
// The client's web service for one run: the reference service started on loopback when the
// settings name none (and stopped, saying so, when the guard goes or is stopped), or the one the
// settings name, left alone.
#include <filesystem>
#include <memory>

#include "engine/net/EmbeddedService.h"

namespace apps {

class ServiceGuard {
public:
    // Starts the embedded service with its data in `serviceDir` unless a service address is
    // set. Throws std::runtime_error when it can't start.
    explicit ServiceGuard(std::filesystem::path serviceDir);
    ~ServiceGuard() { Stop(); }
    ServiceGuard(const ServiceGuard&) = delete;
    ServiceGuard& operator=(const ServiceGuard&) = delete;

    // Says which service the client talks to, and for the embedded one where its files are.
    void SayWhere() const;
    // Stops the embedded service and says so; nothing the second time, or for a service of the
    // settings.
    void Stop();
    // Whether the client started the service itself (its data then lives in `serviceDir`).
    bool Embedded() const { return _embedded != nullptr; }

private:
    std::filesystem::path _serviceDir;
    std::unique_ptr<engine::net::EmbeddedService> _embedded;
};

}  // namespace apps
