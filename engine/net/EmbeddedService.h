#pragma once
// The reference web service run as a child process on loopback, for a client with no service
// address set: started on a free port with its data in a folder of ours, and stopped with us.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine::net {

class EmbeddedService {
public:
    struct Options {
        std::filesystem::path Executable;  // empty: DefaultExecutable()
        std::filesystem::path DataDir;
        double StartTimeoutSeconds = 30;
        std::vector<std::string> ExtraArguments;
    };

    // Starts the service and waits for its "listening on https://ADDR:PORT" line. Its log goes
    // to DataDir/service.log. Throws std::runtime_error when it can't start or doesn't say.
    static std::unique_ptr<EmbeddedService> Start(const Options& options);
    ~EmbeddedService();
    EmbeddedService(const EmbeddedService&) = delete;
    EmbeddedService& operator=(const EmbeddedService&) = delete;

    // Asks it to stop (SIGTERM) and waits; kills it after a few seconds. Safe to call twice.
    void Stop();
    // Ends it at once (SIGKILL), as a crash would.
    void Kill();

    const std::string& BaseUrl() const { return _baseUrl; }  // https://127.0.0.1:PORT
    int Port() const { return _port; }
    pid_t Pid() const { return _pid; }
    const std::filesystem::path& DataDir() const { return _dataDir; }
    std::filesystem::path CaFile() const { return _dataDir / "ca.pem"; }
    std::filesystem::path LogFile() const { return _dataDir / "service.log"; }
    // Where the client's own service delivers mail while it has no relay: the player reads the
    // reset mail there.
    std::filesystem::path MailboxFile() const { return _dataDir / "mailbox"; }

    // VANTOR_SERVICE_EXE when set, else vantor-service beside the running program.
    static std::filesystem::path DefaultExecutable();

    // The client's default: with no service address in the settings, starts the service with
    // its data under `dataDir` and points the settings (address and CA file) at it; returns
    // none when an address is set, which is then used as it is.
    static std::unique_ptr<EmbeddedService> StartIfNoServiceSet(
        const std::filesystem::path& dataDir);

private:
    EmbeddedService() = default;
    void Reap(double waitSeconds);

    pid_t _pid = -1;
    int _stdinFd = -1;
    int _stdoutFd = -1;
    int _port = 0;
    std::string _baseUrl;
    std::filesystem::path _dataDir;
};

}  // namespace engine::net
