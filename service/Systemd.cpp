/*
 * Reports service state through sd_notify, ignoring failures; the 0 arguments keep systemd's
 * environment variables set, so later calls still work.
 */
#include "service/Systemd.h"

#include <systemd/sd-daemon.h>

namespace service::systemd {

void Ready() {
    sd_notify(0, "READY=1\nSTATUS=serving");
}

void Reloading() {
    sd_notify(0, "RELOADING=1");
}

void Stopping() {
    sd_notify(0, "STOPPING=1");
}

std::chrono::microseconds WatchdogInterval() {
    std::uint64_t usec = 0;
    // Negative is an error and 0 means no watchdog for this process; both give a zero interval.
    if (sd_watchdog_enabled(0, &usec) <= 0) return std::chrono::microseconds(0);
    return std::chrono::microseconds(usec);
}

void WatchdogPing() {
    sd_notify(0, "WATCHDOG=1");
}

}  // namespace service::systemd
