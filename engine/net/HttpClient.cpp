// What the HTTP client does alike on the desktop and in the browser: the call's hand-over and
// abandonment, and the process-wide client.
#include "engine/net/HttpClient.h"

#include <utility>

#include "engine/net/HttpClientCore.h"

namespace engine::net {

// ---- HttpCall ----

HttpCall::HttpCall(HttpCall&& other) noexcept
    : _core(std::move(other._core)),
      _id(std::exchange(other._id, 0)),
      _completion(other._completion) {}

HttpCall& HttpCall::operator=(HttpCall&& other) noexcept {
    if (this != &other) {
        Cancel();
        _core = std::move(other._core);
        _id = std::exchange(other._id, 0);
        _completion = other._completion;
    }
    return *this;
}

HttpCall::~HttpCall() {
    Cancel();
}

void HttpCall::Cancel() {
    if (_id == 0) return;
    if (auto core = _core.lock()) detail::RemoveTransfer(*core, _id);
    _id = 0;
}

// ---- HttpClient ----

HttpClient& HttpClient::Shared() {
    static HttpClient client;
    return client;
}

}  // namespace engine::net
