#pragma once
// The reference service in this process on a free loopback port, in a test's folder, with cheap
// password hashes. The client's settings point at it and trust the authority it made; what it
// answered is kept so a test can check which requests reached it.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace service {
class WebService;
}

namespace testing_support {

class LiveService {
public:
    // Starts the service and points the client's settings at it (the fixture puts its own back).
    explicit LiveService(const std::filesystem::path& dataDir, int threads = 8);
    ~LiveService();
    LiveService(const LiveService&) = delete;
    LiveService& operator=(const LiveService&) = delete;

    service::WebService& Web() { return *_web; }
    int Port() const;

    // "Function status" of every request answered so far, in order.
    std::vector<std::string> Answered() const;
    // How many requests of this function were answered.
    std::size_t AnsweredCount(const std::string& function) const;
    void ForgetAnswered();

    // Posts a record straight to a web function, as another device would; the HTTP status, or
    // -1 when nothing came back.
    int Post(const std::string& function, const std::string& body,
             std::string* answer = nullptr) const;
    // Another device logging in with this account.
    int LoginElsewhere(const std::string& name, const std::string& password) const;

    // The temporary password of the last reset mail in the outbox (its indented line), opened by
    // the service's own sender; empty when there is none.
    std::string TemporaryPasswordFromOutbox();

private:
    std::unique_ptr<service::WebService> _web;
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

}  // namespace testing_support
