// HTTP(S) in the browser: each request is one emscripten_fetch (the browser's own request, TLS and
// connection pool). The browser's main thread never waits: answers arrive as browser events
// between frames, are kept, and complete their calls in the frame hook, as on the desktop.
//
// Time limit: the browser has no connect time-out and no stall limit, only one for the whole
// request, so a request may take the desktop's connect time-out and its stall time together
// (10 s + 30 s by default) before it ends as a network failure.
#include "engine/net/HttpClient.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/net/HttpClientCore.h"

namespace engine::net {
namespace detail {

struct Transfer {
    std::uint64_t id = 0;
    emscripten_fetch_t* fetch = nullptr;
    // The request's header names and values, kept while the browser may read them.
    std::vector<std::string> headerText;
    std::vector<const char*> headerPointers;
    std::string requestBody;
    double startedMs = 0;
    long timeoutMs = 0;
    Completion<HttpResult> completion;
};

struct ClientCore {
    std::map<std::uint64_t, Transfer> transfers;
    std::vector<std::pair<Completion<HttpResult>, HttpResult>> finished;
    HttpLimits limits;
    EngineHook hook;
};

}  // namespace detail

namespace {
// Which client each fetch belongs to: the browser's callbacks carry only the fetch's number.
std::map<std::uint64_t, std::weak_ptr<detail::ClientCore>>& Owners() {
    static std::map<std::uint64_t, std::weak_ptr<detail::ClientCore>> owners;
    return owners;
}
std::uint64_t g_nextId = 0;

std::uint64_t IdOf(emscripten_fetch_t* fetch) {
    return std::uint64_t(reinterpret_cast<std::uintptr_t>(fetch->userData));
}

void Finish(emscripten_fetch_t* fetch) {
    std::uint64_t id = IdOf(fetch);
    auto owner = Owners().find(id);
    std::shared_ptr<detail::ClientCore> core =
        owner == Owners().end() ? nullptr : owner->second.lock();
    if (owner != Owners().end()) Owners().erase(owner);
    auto it = core ? core->transfers.find(id) : decltype(core->transfers.end()){};
    if (!core || it == core->transfers.end()) {
        // Cancelled, or its client is gone: nobody waits for this answer.
        emscripten_fetch_close(fetch);
        return;
    }
    detail::Transfer& t = it->second;
    HttpResult r;
    // An answer with a status is an HTTP answer whatever the status; status 0 is no answer.
    if (fetch->readyState == 4 && fetch->status != 0 && fetch->status != 0xFFFF) {
        r.Status = fetch->status;
        if (fetch->data && fetch->numBytes)
            r.Body.assign(fetch->data, std::size_t(fetch->numBytes));
    } else {
        r.NetworkFailed = true;
        double elapsed = emscripten_get_now() - t.startedMs;
        if (t.timeoutMs > 0 && elapsed >= double(t.timeoutMs) - 50)
            r.Error =
                "Timeout was reached: no answer within " + std::to_string(t.timeoutMs) + " ms";
        else
            r.Error = "Couldn't connect to server: the browser could not reach " +
                      std::string(fetch->url ? fetch->url : "the address");
    }
    t.fetch = nullptr;
    emscripten_fetch_close(fetch);
    core->finished.emplace_back(t.completion, std::move(r));
    core->transfers.erase(it);
}

void OnSuccess(emscripten_fetch_t* fetch) {
    Finish(fetch);
}
void OnError(emscripten_fetch_t* fetch) {
    Finish(fetch);
}
}  // namespace

namespace detail {
// The browser request runs on to its end (at the latest its time limit), when Finish lets its
// fetch go: emscripten's requests cannot be stopped safely before, and none of its answer
// reaches anybody.
void RemoveTransfer(ClientCore& core, std::uint64_t id) {
    core.transfers.erase(id);
}

void RemoveAllTransfers(ClientCore& core) {
    while (!core.transfers.empty()) RemoveTransfer(core, core.transfers.begin()->first);
    core.finished.clear();
}

void PollTransfers(ClientCore& core) {
    auto done = std::move(core.finished);
    core.finished.clear();
    for (auto& [completion, result] : done) completion.Complete(std::move(result));
}

}  // namespace detail

// ---- HttpClient ----

HttpClient::HttpClient() : _core(std::make_shared<detail::ClientCore>()) {}

HttpClient::~HttpClient() {
    _core->hook.Detach();
    detail::RemoveAllTransfers(*_core);
}

HttpCall HttpClient::Send(HttpRequest request) {
    detail::AttachPollHook(_core->hook, _core);
    std::uint64_t id = ++g_nextId;
    detail::Transfer& t = _core->transfers[id];
    t.id = id;
    const HttpLimits& lim = _core->limits;
    t.timeoutMs = lim.ConnectTimeoutMs + lim.LowSpeedSeconds * 1000;
    for (auto& [name, value] : request.Headers) {
        t.headerText.push_back(name);
        t.headerText.push_back(value);
    }
    for (auto& text : t.headerText) t.headerPointers.push_back(text.c_str());
    t.headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::string method = request.Method == HttpMethod::Post ? "POST" : "GET";
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = t.headerPointers.data();
    attr.timeoutMSecs = std::uint32_t(t.timeoutMs);
    if (request.Method == HttpMethod::Post) {
        t.requestBody = std::move(request.Body);
        attr.requestData = t.requestBody.data();
        attr.requestDataSize = t.requestBody.size();
    }
    attr.userData = reinterpret_cast<void*>(std::uintptr_t(id));
    attr.onsuccess = &OnSuccess;
    attr.onerror = &OnError;
    Owners()[id] = _core;
    t.startedMs = emscripten_get_now();

    HttpCall call;
    call._core = _core;
    call._id = id;
    call._completion = t.completion;
    // The browser copies the body and headers when it opens the request, before this returns;
    // the answer comes as a later browser event, never inside Send.
    t.fetch = emscripten_fetch(&attr, request.Url.c_str());
    return call;
}

void HttpClient::Poll() {
    detail::PollTransfers(*_core);
}

// Nothing to wait on: the browser delivers answers between frames.
void HttpClient::Wait(int) {}

// The browser keeps its own connection pool.
void HttpClient::CloseIdleConnections() {}

std::size_t HttpClient::InFlight() const {
    return _core->transfers.size();
}
// The browser does not say when it opens a connection.
std::uint64_t HttpClient::ConnectionsOpened() const {
    return 0;
}
void HttpClient::SetLimits(const HttpLimits& limits) {
    _core->limits = limits;
}
HttpLimits HttpClient::Limits() const {
    return _core->limits;
}

}  // namespace engine::net
