#pragma once
// What the client says on standard output, and how a stop signal (Ctrl-C, SIGTERM) reaches
// whichever frame loop is running, so the embedded service is stopped on the way out.
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Subscription.h"

namespace apps {

// One line on standard output, flushed at once (a caller may be reading it as it comes).
void Say(const std::string& text);

// SIGINT and SIGTERM ask the running frame loop to end; SIGPIPE is ignored.
void InstallStopSignals();
// Quits `engine` after the frame in which a stop signal came.
engine::Subscription QuitOnStopSignal(engine::Engine& engine);
// Says "Stopped by a signal." when one came.
void SayIfStopped();

}  // namespace apps
