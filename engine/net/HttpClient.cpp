// What the HTTP client does alike on the desktop and in the browser: the frame hook that polls
// it, the call's hand-over and abandonment, and the process-wide client.
#include "engine/net/HttpClient.h"

#include <memory>
#include <utility>

#include "engine/net/HttpClientCore.h"

namespace engine::net {
namespace detail {
namespace {
// Lives inside the engine's hook; when the engine is destroyed, the routines that waited on our
// transfers are gone with it, so the transfers are dropped without completing.
struct HookGuard {
    std::weak_ptr<ClientCore> core;
    ~HookGuard() {
        if (auto c = core.lock()) RemoveAllTransfers(*c);
    }
};
}  // namespace

void AttachPollHook(EngineHook& hook, std::weak_ptr<ClientCore> core) {
    if (hook.Attached()) return;
    auto guard = std::make_shared<HookGuard>();
    guard->core = std::move(core);
    // The hook holds the guard alone: small enough that the engine copies it without allocating.
    hook.Attach(FramePhase::AfterFrame, [guard] {
        if (auto c = guard->core.lock()) PollTransfers(*c);
    });
}

}  // namespace detail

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
