/*
 * Checks the address, starts the opener as a child process and leaves a detached thread to wait
 * for it, so the caller isn't held up until it ends. True means only that the opener was started,
 * not that a page was shown.
 */
#include "engine/core/Desktop.h"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

bool Desktop::OpenUrl(const std::string& url, const std::string& opener) {
    if (!IsWebAddress(url)) {
        Log::Warning(fmt::format("Not opening '{}': only http and https addresses are opened.",
                                 Escaped(url)));
        return false;
    }
    std::vector<std::string> args = Opener(opener);
    args.push_back(url);
    std::vector<char*> argv;
    // These point into the strings of args, which must not change from here until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error comes back as the return value, not in errno.
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Log::Warning(fmt::format("Couldn't start '{}' to open {}: {}.", Escaped(args[0]),
                                 Escaped(url), std::strerror(rc)));
        return false;
    }
    // The opener hands the address to the browser and ends; reap it so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace engine
