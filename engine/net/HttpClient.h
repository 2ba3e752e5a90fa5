#pragma once
// Asynchronous HTTP(S), completed once per frame on the main thread: on the desktop one libcurl
// multi handle polled by the frame hook (HttpClient.desktop.cpp), in the browser the browser's own
// requests through emscripten_fetch (HttpClient.web.cpp), whose one time limit is the connect and
// stall limits added together; what the two do alike is in HttpClient.cpp.
//
//   HttpCall call = HttpClient::Shared().Send({HttpMethod::Post, url, {{"Content-Type",
//   "application/json"}}, body}); HttpResult result = co_await call;   // inside a routine; resumes
//   in the frame loop
//
// Peers are always verified (CA file from the settings, else the system store); connections are
// kept alive and reused (a request the server dropped unanswered on a reused connection is sent
// once more on a new one); the usual proxy environment variables apply. In the browser, the
// browser's trust, pool and proxy apply, and CaFile is not read.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"

namespace engine::net {

enum class HttpMethod { Get, Post };

struct HttpRequest {
    HttpMethod Method = HttpMethod::Get;
    std::string Url;
    std::vector<std::pair<std::string, std::string>> Headers;  // sent in this order
    std::string Body;                                          // raw bytes, POST only
    // The CA bundle that is the whole trust for HTTPS peers; empty: the system's.
    std::string CaFile;
};

struct HttpResult {
    bool NetworkFailed = false;  // no HTTP answer: connection, TLS, timeout or a cut transfer
    std::string Error;           // what went wrong, when NetworkFailed
    long Status = 0;             // the HTTP status otherwise
    std::string Body;            // the answer's bytes as received
};

// A transfer that never ends would leave its caller waiting forever; these bound it.
struct HttpLimits {
    long ConnectTimeoutMs = 10000;
    long LowSpeedBytesPerSecond = 1;  // slower than this ...
    long LowSpeedSeconds = 30;        // ... for this long ends the request
    // A pooled connection idle this long is not used again: servers close idle connections, and
    // one closed just as a request goes out costs a second try. Below what the reference service
    // keeps.
    long ReuseIdleSeconds = 1;
};

namespace detail {
struct ClientCore;
}

// One request in flight. Await it in a routine; destroying it before the answer arrives (its
// routine's component went away) abandons the transfer, so nothing is delivered to a dead frame.
class HttpCall {
public:
    HttpCall() = default;
    HttpCall(HttpCall&& other) noexcept;
    HttpCall& operator=(HttpCall&& other) noexcept;
    HttpCall(const HttpCall&) = delete;
    HttpCall& operator=(const HttpCall&) = delete;
    ~HttpCall();

    bool Done() const { return _completion.Done(); }
    const Completion<HttpResult>& Result() const { return _completion; }
    auto operator co_await() const { return _completion.operator co_await(); }
    void Cancel();

private:
    friend class HttpClient;
    std::weak_ptr<detail::ClientCore> _core;
    std::uint64_t _id = 0;
    Completion<HttpResult> _completion;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process-wide client (one connection pool for the whole game).
    static HttpClient& Shared();

    // Starts the transfer at once; completion arrives in a later frame (never inside Send).
    HttpCall Send(HttpRequest request);

    // What the frame hook does: moves transfers on and completes finished ones.
    void Poll();
    // Sleeps up to `ms` milliseconds or until a transfer has something to do (idle frame loops).
    void Wait(int ms);

    // Closes the pooled idle connections; does nothing while a transfer is in flight.
    void CloseIdleConnections();

    std::size_t InFlight() const;
    // New connections opened so far (each one TLS handshake for HTTPS).
    std::uint64_t ConnectionsOpened() const;

    void SetLimits(const HttpLimits& limits);
    HttpLimits Limits() const;

private:
    std::shared_ptr<detail::ClientCore> _core;
};

}  // namespace engine::net
