/*
 * Prints flushed lines and turns stop signals into an orderly quit: the handler only sets an
 * atomic flag, since little else is allowed inside a signal handler, and a hook polls it after
 * each frame. The flag is never cleared, so a loop hooked later also ends after its first frame.
 */
#include "apps/ClientConsole.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace apps {

namespace {

std::atomic<bool> g_stopSignal{false};

extern "C" void OnStopSignal(int) {
    g_stopSignal = true;
}

}  // namespace

void Say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

void InstallStopSignals() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGPIPE, SIG_IGN);
}

engine::Subscription QuitOnStopSignal(engine::Engine& engine) {
    return engine.AddHook(engine::FramePhase::AfterFrame, [&engine] {
        if (g_stopSignal) engine.Quit();
    });
}

void SayIfStopped() {
    if (g_stopSignal) Say("Stopped by a signal.");
}

}  // namespace apps
