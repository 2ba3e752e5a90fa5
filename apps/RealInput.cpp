/*
 * Runs one child process at a time without blocking the frame loop, and builds the argument lists
 * for xdotool. Start spawns the child with its standard output on a pipe, Ended is polled once a
 * frame to collect output and reap the child, and Stop kills it. A positive _pid means a child
 * still to be reaped.
 */
#include "apps/RealInput.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace apps {

RealInputCommand::~RealInputCommand() {
    Stop();
}

// `argv` must hold at least the program name, which is looked up in PATH.
bool RealInputCommand::Start(const std::vector<std::string>& argv, std::string& error) {
    Stop();
    _output.clear();
    _status = -1;
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copy dup2 makes on its
    // standard output stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy of the write end. While this one stayed open, the pipe would
    // never report its end.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        error = "can't run " + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    // Only the reading end is non-blocking, so Drain returns when there is nothing to read yet.
    fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    _pid = pid;
    _out = pipeFds[0];
    return true;
}

void RealInputCommand::Drain() {
    if (_out < 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(_out, buffer, sizeof buffer);
        if (n > 0) {
            _output.append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
}

bool RealInputCommand::Ended() {
    if (_pid <= 0) return true;
    // Read before the check as well as after it: a child blocked on a full pipe would never exit,
    // and one that just exited may have left its last bytes there.
    Drain();
    int status = 0;
    pid_t r = waitpid(_pid, &status, WNOHANG);
    if (r == 0) return false;
    _pid = -1;
    Drain();
    close(_out);
    _out = -1;
    // -1 stands for a child ended by a signal or one that could not be waited for.
    _status = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

void RealInputCommand::Stop() {
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        // SIGKILL can't be caught, so this wait is short, and it leaves no zombie.
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
    if (_out >= 0) {
        close(_out);
        _out = -1;
    }
}

std::vector<std::string> XdoToolWords(const std::string& window, const std::string& verb,
                                      const std::vector<engine::Vector2>& points,
                                      const std::vector<std::string>& keys,
                                      const std::string& text) {
    std::vector<std::string> w{"xdotool"};
    auto moveTo = [&](engine::Vector2 p) {
        w.insert(w.end(),
                 {"mousemove", "--sync", "--window", window, std::to_string(int(std::lround(p.x))),
                  std::to_string(int(std::lround(p.y)))});
    };
    if (verb == "move" || verb == "click" || verb == "doubleclick") {
        moveTo(points.at(0));
        if (verb == "click") w.insert(w.end(), {"click", "1"});
        // The two clicks well inside the double-click time.
        if (verb == "doubleclick")
            w.insert(w.end(), {"click", "--repeat", "2", "--delay", "60", "1"});
    } else if (verb == "drag") {
        // Pressed at the first point, moved there in a few steps, released at the second.
        engine::Vector2 from = points.at(0), to = points.at(1);
        moveTo(from);
        w.insert(w.end(), {"mousedown", "1"});
        // Quarter steps, the last on the target: from x = 100 to 200 the pointer goes to 125, 150,
        // 175 and 200.
        for (int i = 1; i <= 4; ++i) {
            w.insert(w.end(), {"sleep", "0.03"});
            moveTo(from + (to - from) * (float(i) / 4));
        }
        w.insert(w.end(), {"sleep", "0.03", "mouseup", "1"});
    } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
        w.insert(w.end(), {verb, "--delay", "40"});
        w.insert(w.end(), keys.begin(), keys.end());
    } else if (verb == "type") {
        // The "--" ends the options, so text starting with a dash is typed and not read as a flag.
        w.insert(w.end(), {"type", "--delay", "30", "--", text});
    } else if (verb == "focus") {
        w.insert(w.end(), {"windowfocus", window});
    } else {
        throw std::invalid_argument("unknown real input '" + verb + "'");
    }
    return w;
}

}  // namespace apps
