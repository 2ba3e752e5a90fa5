// How long the client takes to end once its run is over: the headless run in embedded mode (the
// client starts and stops its own service), from the run's last line to the process's exit. And
// how long the embedded service takes to start, which the client waits for before its first
// request: from spawning it to its "listening" line, in a data folder of an earlier run (as on
// every start but the first), beside a bare start of the same program that only prints its
// version.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Harness.h"
#include "engine/net/EmbeddedService.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from the last line before the client stops its service to its exit; none when
// the run failed or said nothing of the kind.
std::optional<double> OneRun() {
    testing_support::TempDir dir;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string exe = VANTOR_CLIENT_EXE, data = dir.Path().string();
    std::vector<char*> argv = {exe.data(), const_cast<char*>("--tour"),
                               const_cast<char*>("--data-dir"), data.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        std::fprintf(stderr, "client_exit: can't start %s: %s\n", exe.c_str(), std::strerror(rc));
        return std::nullopt;
    }
    // Each line is stamped as it arrives; the stamp of the line before the stop is kept.
    std::string pending, lastLine;
    Clock::time_point lastAt{}, lineBeforeStop{};
    bool sawStop = false;
    char buf[4096];
    for (;;) {
        ssize_t got = ::read(out[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        auto now = Clock::now();
        pending.append(buf, std::size_t(got));
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!sawStop && line.rfind("Embedded service stopped", 0) == 0) {
                sawStop = true;
                lineBeforeStop = lastAt;
            }
            lastLine = line;
            lastAt = now;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    auto exited = Clock::now();
    ::close(out[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !sawStop) {
        std::fprintf(stderr, "client_exit: the run failed (status %d, last line \"%s\")\n", status,
                     lastLine.c_str());
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(exited - lineBeforeStop).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from spawning `argv` to its exit; negative when it failed.
double BareRunMs(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The embedded service's start against the program's bare start, interleaved; medians in ms.
bool ServiceStart(double& startMs, double& bareMs) {
    constexpr int RUNS = 9;
    testing_support::TempDir dir;
    engine::net::EmbeddedService::Options o;
    o.Executable = std::filesystem::path(VANTOR_CLIENT_EXE).parent_path() / "vantor-service";
    o.DataDir = dir.Path() / "service";
    std::vector<double> starts, bares;
    try {
        engine::net::EmbeddedService::Start(o)->Stop();  // the first start makes its certificate
        for (int i = 0; i < RUNS; ++i) {
            auto t0 = Clock::now();
            auto s = engine::net::EmbeddedService::Start(o);
            starts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            s->Stop();
            double bare = BareRunMs({o.Executable.string(), "--version"});
            if (bare < 0) return false;
            bares.push_back(bare);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "client_exit: embedded service: %s\n", e.what());
        return false;
    }
    startMs = Median(starts);
    bareMs = Median(bares);
    return true;
}

}  // namespace

int main() {
    constexpr int RUNS = 7;
    std::vector<double> ms;
    for (int i = 0; i < RUNS; ++i) {
        auto t = OneRun();
        if (!t) return 1;
        ms.push_back(*t);
    }
    std::printf("client-exit-after-tour-ms: %.1f ms (target <= 50; median of %d runs)\n",
                Median(ms), RUNS);
    double startMs = 0, bareMs = 0;
    if (!ServiceStart(startMs, bareMs)) return 1;
    std::printf(
        "embedded-service-start-ms: %.1f ms (target none; the program's bare start %.1f ms)\n",
        startMs, bareMs);
    return 0;
}
