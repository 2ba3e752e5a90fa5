/*
 * Holds the embedded service, if one was started, for the guard's lifetime; a null _embedded
 * stands for the settings' service.
 */
#include "apps/ServiceGuard.h"

#include <string>
#include <utility>

#include "apps/ClientConsole.h"
#include "engine/store/Settings.h"

namespace apps {

// _serviceDir is declared before _embedded and so is filled first; the start must read the member,
// as the parameter has been moved from.
ServiceGuard::ServiceGuard(std::filesystem::path serviceDir)
    : _serviceDir(std::move(serviceDir)),
      _embedded(engine::net::EmbeddedService::StartIfNoServiceSet(_serviceDir)) {}

void ServiceGuard::SayWhere() const {
    if (!_embedded) {
        Say("Service: " + engine::Settings::Current().ServiceBaseUrl);
        return;
    }
    Say("Embedded service: " + _embedded->BaseUrl() + " (pid " + std::to_string(_embedded->Pid()) +
        ")");
    Say("  database " + (_serviceDir / "vantor.db").string());
    Say("  trusted CA " + _embedded->CaFile().string());
    Say("  log " + _embedded->LogFile().string());
    Say("  mail without a relay " + _embedded->MailboxFile().string());
}

void ServiceGuard::Stop() {
    if (!_embedded) return;
    _embedded->Stop();
    // With the pointer null, the destructor's later Stop returns early and Embedded() turns false.
    _embedded.reset();
    Say("Embedded service stopped.");
}

}  // namespace apps
