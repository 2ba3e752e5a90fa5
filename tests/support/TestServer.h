#pragma once
// A scriptable HTTPS server on 127.0.0.1 for tests and benchmarks. It answers each web function
// ("/WebService/api/Master/<name>") with the status and body a test chose, and records every
// request it received. Its certificate comes from a private authority made for it, which a test
// trusts with UseAsService() (or deliberately does not).
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Harness.h"
#include "engine/crypto/Certificates.h"

namespace httplib {
class SSLServer;
}

namespace testing_support {

struct ReceivedRequest {
    std::string Method;    // "GET", "POST", ...
    std::string Path;      // the whole path
    std::string Function;  // the web function, or "" for a path outside the service root
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    int RemotePort = -1;

    // Case-insensitive look-ups, as HTTP header names are.
    std::optional<std::string> Header(const std::string& name) const;
    std::size_t HeaderCount(const std::string& name) const;
};

struct ScriptedAnswer {
    int Status = 200;
    std::string Body;
    // Holds the answer back this long before sending anything (a stalled server).
    double DelaySeconds = 0;
};

class TestServer {
public:
    static constexpr const char* SERVICE_PATH = "/WebService/api/Master";

    // Certificates made fresh for this server unless given.
    explicit TestServer(
        std::optional<engine::crypto::LocalCertificates> certificates = std::nullopt);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const { return _port; }
    std::string BaseUrl() const;      // https://127.0.0.1:<port>
    std::string ServiceRoot() const;  // BaseUrl() + SERVICE_PATH
    // PEM file of the authority that signed this server's certificate.
    const std::filesystem::path& AuthorityFile() const { return _authorityFile; }
    const engine::crypto::LocalCertificates& Certificates() const { return _certs; }

    // Points the client's settings at this server and trusts its authority.
    void UseAsService() const;

    // What a function answers from now on; functions without a script get the default answer.
    void Script(const std::string& function, ScriptedAnswer answer);
    void ScriptDefault(ScriptedAnswer answer);

    std::vector<ReceivedRequest> Received() const;
    std::size_t ReceivedCount() const;
    std::size_t ReceivedCount(const std::string& function) const;
    void ClearReceived();
    // Distinct client connections that carried a request (each one TLS handshake).
    std::size_t ConnectionsSeen() const;

private:
    struct Handler;
    ScriptedAnswer AnswerFor(const std::string& function) const;
    void Record(ReceivedRequest r);

    engine::crypto::LocalCertificates _certs;
    TempDir _dir;
    std::filesystem::path _authorityFile;
    std::unique_ptr<httplib::SSLServer> _server;
    std::thread _thread;
    int _port = 0;
    std::atomic<bool> _stopping{false};

    mutable std::mutex _mutex;
    std::map<std::string, ScriptedAnswer> _scripts;
    ScriptedAnswer _default;
    std::vector<ReceivedRequest> _received;
    std::set<int> _ports;
};

}  // namespace testing_support
