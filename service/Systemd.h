#pragma once
// Talking to systemd when it started us (Type=notify): readiness, reload and stop, and the
// watchdog's ping. Without NOTIFY_SOCKET each call does nothing.
#include <chrono>

namespace service::systemd {

void Ready();
// A reload begins; Ready() again when it is done.
void Reloading();
void Stopping();
// The watchdog's interval the manager asked for (WATCHDOG_USEC), zero when none.
std::chrono::microseconds WatchdogInterval();
void WatchdogPing();

}  // namespace service::systemd
