#include "service/Systemd.h"

#include <sys/stat.h>
#include <systemd/sd-daemon.h>

#include <cstdio>
#include <cstdlib>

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
    if (sd_watchdog_enabled(0, &usec) <= 0) return std::chrono::microseconds(0);
    return std::chrono::microseconds(usec);
}

void WatchdogPing() {
    sd_notify(0, "WATCHDOG=1");
}

bool StderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long dev = 0, ino = 0;
    if (std::sscanf(stream, "%llu:%llu", &dev, &ino) != 2) return false;
    struct stat st {};
    return ::fstat(2, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

}  // namespace service::systemd
