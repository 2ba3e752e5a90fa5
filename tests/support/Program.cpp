/*
 * Runs another program to its end and collects its exit code and both output streams, within a
 * time limit. It builds the child's environment and arguments, spawns it with its outputs tied to
 * two pipes, and then reads both pipes through one poll loop. Reading them together matters: a
 * child blocked on a full error pipe would never finish if only its output were being read.
 */
#include "Program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace testing_support {

ProgramRun RunProgram(const std::filesystem::path& exe, const std::vector<std::string>& args,
                      const std::map<std::string, std::optional<std::string>>& environment,
                      double timeoutSeconds) {
    ProgramRun run;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Each name in the map drops the inherited entry. A name with a value is added back below,
        // and one with nullopt stays unset in the child.
        if (!environment.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (auto& [name, value] : environment)
        if (value) env.push_back(name + "=" + *value);
    std::vector<std::string> argStrings{exe.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // These arrays point into the strings above, so both string vectors must be complete first:
    // growing them later could move the strings. Each array ends in a null pointer, as posix_spawn
    // requires.
    std::vector<char*> argv, envp;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the child. Only the copies made by dup2 as
    // descriptors 1 and 2 survive, since dup2 clears that flag on the copy.
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]), ::close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]), ::close(err[1]);
    // posix_spawn returns the error number itself, so errno isn't consulted.
    if (rc != 0) {
        ::close(out[0]), ::close(err[0]);
        run.Err = std::string("can't start: ") + std::strerror(rc);
        return run;
    }

    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.Out, &run.Err};
    // Counts the pipes that haven't reached their end. read gives 0 only when all write ends are
    // closed, which is why the parent closed its own copies right after the spawn.
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        int n = ::poll(fds, 2, int(left));
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is also answered with a read, because data may still wait in the pipe
            // after the child has closed it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, std::size_t(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips entries with a negative descriptor, so the other pipe can be waited
                // on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and gives -1, which is also the result when the
    // time limit killed it.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace testing_support
