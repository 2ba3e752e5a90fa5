/*
 * Runs the web service as a child process and ties its life to this one. Start spawns it with
 * pipes on its stdin and stdout, then reads the first output line to learn the address, since the
 * port is chosen only at run time. StartIfNoServiceSet does this when the settings name no
 * service, then points them at the child. Stop and Kill signal the child and leave the waiting to
 * Reap, which sets _pid to -1 once the child is gone; a positive _pid therefore means there is
 * still a process to end.
 */
#include "engine/net/EmbeddedService.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <thread>

#include "engine/net/HttpClient.h"
#include "engine/store/DataFolders.h"
#include "engine/store/SafeFiles.h"
#include "engine/store/Settings.h"

extern char** environ;

namespace engine::net {
namespace {

// Resetting to -1 makes a second close do nothing, rather than hit a descriptor number reused
// since.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::filesystem::path EmbeddedService::DefaultExecutable() {
    if (const char* e = std::getenv("VANTOR_SERVICE_EXE"); e && *e) return e;
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = self.parent_path() / "vantor-service";
        if (std::filesystem::exists(beside, ec)) return beside;
    }
    return "vantor-service";
}

std::unique_ptr<EmbeddedService> EmbeddedService::Start(const Options& options) {
    std::unique_ptr<EmbeddedService> s(new EmbeddedService());
    // Made absolute because the child, the log path and the CA file path all use it, and a later
    // change of working directory must not alter its meaning.
    s->_dataDir = std::filesystem::absolute(options.DataDir);
    // Its folder holds the database and the certificates the client trusts: private, and
    // refused when others may write in it.
    DataFolders::Ensure(s->_dataDir);
    std::filesystem::path exe =
        options.Executable.empty() ? DefaultExecutable() : options.Executable;

    // Its stdin is a pipe we hold open: when this process ends, however it ends, the service
    // sees end-of-file and stops too.
    int in[2], out[2];
    // Close-on-exec keeps the original pipe ends out of the child, while the dup2 copies on 0 and
    // 1 survive. If the child inherited in[1], it would hold its own stdin open and never see
    // end-of-file.
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("embedded service: pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("embedded service: pipe failed");
    }
    std::string log = (s->_dataDir / "service.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);

    // Port 0 asks the system for any free port, which is why the first output line must be read
    // back.
    std::vector<std::string> args = {exe.string(), "--data-dir",         s->_dataDir.string(),
                                     "--bind",     "127.0.0.1",          "--port",
                                     "0",          "--stop-on-stdin-eof"};
    args.insert(args.end(), options.ExtraArguments.begin(), options.ExtraArguments.end());
    // These pointers lead into the strings of args, so args must not change or go away before the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // A child must not inherit our blocked or ignored signals.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The mask and the default set take effect only with these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    // posix_spawn returns the error number itself, so rc and not errno goes to strerror.
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        throw std::runtime_error("embedded service: can't start " + exe.string() + ": " +
                                 std::strerror(rc));
    }
    // From here on the destructor ends the child, so a throw below leaves no process behind.
    s->_pid = pid;
    s->_stdinFd = in[1];
    s->_stdoutFd = out[0];

    // The first line says where it listens.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration<double>(options.StartTimeoutSeconds);
    // A read may bring only part of the line, so pieces are gathered until a newline arrives. The
    // deadline covers the whole wait, not each read.
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw std::runtime_error("embedded service: no answer from " + exe.string());
        pollfd p{s->_stdoutFd, POLLIN, 0};
        int n = ::poll(&p, 1, int(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        char buf[256];
        ssize_t got = ::read(s->_stdoutFd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes is end-of-file: the child has closed its stdout, as it does by exiting. We
        // see this only because our copy of out[1] is closed.
        if (got <= 0)
            throw std::runtime_error("embedded service: " + exe.string() +
                                     " stopped at start; see " + log);
        line.append(buf, std::size_t(got));
        // Caps what is gathered when no newline comes; the pattern below then decides.
        if (line.size() > 4096) break;
    }
    static const std::regex LISTENING(R"(^listening on https://([0-9.]+):([0-9]+)\n)");
    std::smatch m;
    if (!std::regex_search(line, m, LISTENING))
        throw std::runtime_error("embedded service: unexpected first line from " + exe.string());
    s->_port = std::stoi(m[2].str());
    s->_baseUrl = "https://" + m[1].str() + ":" + m[2].str();
    return s;
}

std::unique_ptr<EmbeddedService> EmbeddedService::StartIfNoServiceSet(
    const std::filesystem::path& dataDir) {
    if (!Settings::Current().ServiceBaseUrl.empty()) return nullptr;
    // The address may be among the keys a broken file lost: no service the user didn't choose.
    if (auto problem = Settings::FileProblem())
        throw std::runtime_error(*problem + "; the embedded service is not started");
    Options o;
    o.DataDir = dataDir;
    // No relay on a player's machine: "Forgot password?" must still lead somewhere they can read.
    o.ExtraArguments = {"--mailbox", (dataDir / "mailbox").string()};
    // The settings change only after a successful start; if this throws, they stay as they were.
    auto s = Start(o);
    SettingsValues v = Settings::Current();
    v.ServiceBaseUrl = s->BaseUrl();
    v.CaFile = s->CaFile().string();
    Settings::Set(v);
    return s;
}

EmbeddedService::~EmbeddedService() {
    Stop();
}

// Collects the child's exit status, waiting at most waitSeconds. If _pid is still positive
// afterwards, the time ran out and the caller must decide what to do.
void EmbeddedService::Reap(double waitSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    // A descriptor for the child wakes us the moment it ends, so stopping costs no polling delay.
    int pidFd = -1;
#ifdef SYS_pidfd_open
    if (_pid > 0) pidFd = int(::syscall(SYS_pidfd_open, _pid, 0));
#endif
    while (_pid > 0) {
        int status = 0;
        pid_t r = ::waitpid(_pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so it counts as ended instead of
        // being waited for until the deadline.
        if (r == _pid || (r < 0 && errno == ECHILD)) {
            _pid = -1;
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // The remaining time was cut to whole milliseconds, so one is added to avoid waking just
        // short of the deadline. Without a descriptor, short sleeps of at most 2 ms take the place
        // of poll.
        if (pidFd >= 0) {
            pollfd p{pidFd, POLLIN, 0};
            ::poll(&p, 1, int(std::min<long long>(left.count() + 1, 1000)));
        } else {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min<long long>(left.count() + 1, 2)));
        }
    }
    if (pidFd >= 0) ::close(pidFd);
}

void EmbeddedService::Stop() {
    if (_pid > 0) {
        // Our idle keep-alive connections would otherwise hold the service's shutdown until their
        // timeout.
        HttpClient::Shared().CloseIdleConnections();
        ::kill(_pid, SIGTERM);
        Reap(5.0);
        // Still positive after five seconds means SIGTERM was not enough.
        if (_pid > 0) Kill();
    }
    CloseFd(_stdinFd);
    CloseFd(_stdoutFd);
}

void EmbeddedService::Kill() {
    if (_pid > 0) {
        ::kill(_pid, SIGKILL);
        // Even a killed child must be waited for, or it stays as a zombie. If this wait runs out,
        // _pid stays set and a later Stop or Kill tries again.
        Reap(10.0);
    }
    CloseFd(_stdinFd);
    CloseFd(_stdoutFd);
}

}  // namespace engine::net
