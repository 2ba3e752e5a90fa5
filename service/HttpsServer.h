#pragma once
// The service's HTTPS front: one event loop over every connection, so an idle or slow peer costs
// a few kilobytes and a timer, never a thread. Requests are answered on a small set of threads.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service {

struct HttpLimits {
    // Request line and every field together; 431 beyond either limit.
    std::size_t MaxHeaderBytes = 32 << 10;
    std::size_t MaxHeaderCount = 100;
    // From the connection's start (handshake included), or from the first byte of a later
    // request on a kept-alive connection, to the end of the request header.
    int HeaderSeconds = 10;
    // How long a kept-alive connection waits for its next request.
    int IdleSeconds = 5;
    // A body or an answer that makes no progress for this long ends the connection.
    int TransferSeconds = 10;
    int PerAddressConnections = 64;
    int MaxConnections = 4000;
};

struct HttpRequest {
    std::string Method;
    std::string Path;  // percent-decoded, without the query
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    std::string RemoteAddress;
    // The body was larger than the path's limit and was not kept.
    bool BodyRefused = false;
    // Given to every request (and sent back as "X-Request-Id") so that a player's report can be
    // found in the log: a random prefix of this process and a count.
    std::string Id;

    // The first value of a field (names compare without case); empty when absent.
    std::string Header(std::string_view name) const;
};

// What the front has seen since it started, for the metrics.
struct HttpFigures {
    int Open = 0;  // connections held now
    std::uint64_t Accepted = 0;
    std::uint64_t RefusedFull = 0;        // at the overall limit
    std::uint64_t RefusedPerAddress = 0;  // at the limit of their address
    std::uint64_t HeaderTooLarge = 0;     // 431 for the header's size
    std::uint64_t TooManyFields = 0;      // 431 for the number of fields
    std::uint64_t BodyTooLarge = 0;       // bodies beyond their path's limit
    std::uint64_t Malformed = 0;          // 400 for a request that could not be read
};

struct HttpAnswer {
    int Status = 200;
    std::string Body;
    std::string ContentType;
    // Further header fields (name, value); the web functions' answers carry none.
    std::vector<std::pair<std::string, std::string>> Headers = {};
};

class HttpsServer {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;
    // The largest body taken for a path.
    using BodyLimit = std::function<std::size_t(std::string_view path)>;
    // After each answer: the request's path (empty when the request could not be read), the
    // status, the time the handler took and the request's id.
    using Logger =
        std::function<void(std::string_view path, int status, double ms, std::string_view id)>;

    // Loads the certificate chain and key (PEM files). Throws std::runtime_error when they
    // can't be used.
    HttpsServer(const std::string& certChainFile, const std::string& keyFile, HttpLimits limits,
                Handler handler, BodyLimit bodyLimit, Logger logger);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // Returns the bound port (the chosen one for port 0). Throws std::runtime_error.
    int Bind(const std::string& host, int port);
    // Called from the event loops every `every` while each serving loop has come round since
    // the last call: a stuck loop stops the beat (a service manager's watchdog). Before Start.
    void SetHeartbeat(std::function<void()> beat, std::chrono::milliseconds every);
    // New connections use this certificate chain and key from now on; those open keep theirs.
    // Throws std::runtime_error, the old pair kept, when the new one can't be used.
    void ReloadCertificate(const std::string& certChainFile, const std::string& keyFile);
    HttpFigures Figures() const;
    // Serves on `threads` threads until Stop.
    void Start(int threads);
    // Closes the listener and every connection and waits for the threads. With a grace, the
    // listener closes first and answers under way get up to that many seconds to be written.
    void Stop(int graceSeconds = 0);

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace service
