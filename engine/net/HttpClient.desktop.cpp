#include "engine/net/HttpClient.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/net/HttpClientCore.h"

namespace engine::net {
namespace {

// Whether verification failed because no trusted authority vouches for the peer (not, say, for
// a name that does not match or a certificate out of date).
bool UntrustedIssuer(CURL* easy) {
    long verify = X509_V_OK;
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
    switch (verify) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            return true;
        default:
            return false;
    }
}

// Loopback (the embedded service, a local test server) never goes through a proxy; the user's
// no_proxy list keeps applying to every other address. Setting libcurl's list replaces its own
// reading of no_proxy, so the two are merged.
std::string NoProxyList() {
    const char* user = std::getenv("no_proxy");
    if (!user || !*user) user = std::getenv("NO_PROXY");
    std::string list = user ? user : "";
    if (list == "*") return list;
    if (!list.empty()) list += ",";
    return list + "localhost,127.0.0.0/8,::1";
}

}  // namespace

namespace detail {

struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string requestBody;  // libcurl reads it in place while sending
    std::string answer;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string caFile;   // the trust the handle was set up with, kept with it in the pool
    bool resent = false;  // already sent again on a fresh connection
    Completion<HttpResult> completion;

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

// Finished easy handles are kept for the next requests, as a loop reusing one handle would.
constexpr std::size_t MAX_IDLE_HANDLES = 16;

// A pooled handle keeps the options every request sets alike; it is set up afresh only when the
// trust settings have changed since.
struct IdleHandle {
    CURL* easy = nullptr;
    std::string caFile;
    bool setUp = false;  // false for a handle that has never carried a request
};

struct ClientCore {
    CURLM* multi = nullptr;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
    std::uint64_t nextId = 0;
    std::uint64_t connections = 0;
    HttpLimits limits;
    // Our poll hook, put into each engine once.
    EngineHook hook;
    std::vector<IdleHandle> idleHandles;

    ~ClientCore() {
        for (auto& h : idleHandles) curl_easy_cleanup(h.easy);
    }
    // An idle handle, or a new one (no easy handle when libcurl could not make one).
    IdleHandle TakeHandle() {
        if (idleHandles.empty()) return {curl_easy_init(), {}, false};
        IdleHandle h = std::move(idleHandles.back());
        idleHandles.pop_back();
        return h;
    }
    static bool MaySendAgain(const Transfer& t, CURLcode result, long connectionsOpened);
    void SendAgainOnFreshConnection(Transfer& t);
};

void RemoveTransfer(ClientCore& core, std::uint64_t id) {
    auto it = core.transfers.find(id);
    if (it == core.transfers.end()) return;
    Transfer& t = *it->second;
    curl_multi_remove_handle(core.multi, t.easy);
    if (core.idleHandles.size() < MAX_IDLE_HANDLES) {
        // Nothing of this transfer may stay reachable from the handle once it is freed.
        curl_easy_setopt(t.easy, CURLOPT_PRIVATE, nullptr);
        curl_easy_setopt(t.easy, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, nullptr);
        core.idleHandles.push_back({std::exchange(t.easy, nullptr), std::move(t.caFile), true});
    }
    core.transfers.erase(it);
}

void RemoveAllTransfers(ClientCore& core) {
    while (!core.transfers.empty()) RemoveTransfer(core, core.transfers.begin()->first);
}

// A reused connection that ended before any byte of the answer: the server closed it as idle
// just as the request went out, so the request goes once more, on a new connection. libcurl
// retries such a request itself, but on the next pooled connection, which the server has usually
// closed at the same moment; after five of them it gives up. A new connection that ends
// unanswered is a real failure: the request may have been carried out.
bool ClientCore::MaySendAgain(const Transfer& t, CURLcode result, long connectionsOpened) {
    if (t.resent || connectionsOpened != 0) return false;
    if (result != CURLE_SEND_ERROR && result != CURLE_RECV_ERROR && result != CURLE_GOT_NOTHING)
        return false;
    long headerBytes = 0;
    curl_easy_getinfo(t.easy, CURLINFO_HEADER_SIZE, &headerBytes);
    return headerBytes == 0 && t.answer.empty();
}

void ClientCore::SendAgainOnFreshConnection(Transfer& t) {
    curl_multi_remove_handle(multi, t.easy);
    t.resent = true;
    t.errorText[0] = '\0';
    curl_easy_setopt(t.easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_multi_add_handle(multi, t.easy);
}

void PollTransfers(ClientCore& core) {
    if (core.transfers.empty()) return;
    int running = 0;
    curl_multi_perform(core.multi, &running);

    // Collect first, complete after: a completion only schedules its routine, but the map must
    // not change while libcurl's message queue is being read.
    std::vector<std::pair<Completion<HttpResult>, HttpResult>> finished;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(core.multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        if (!t) continue;
        long opened = 0;
        curl_easy_getinfo(t->easy, CURLINFO_NUM_CONNECTS, &opened);
        core.connections += std::uint64_t(opened);
        if (ClientCore::MaySendAgain(*t, m->data.result, opened)) {
            core.SendAgainOnFreshConnection(*t);
            continue;
        }
        HttpResult r;
        if (m->data.result != CURLE_OK) {
            r.NetworkFailed = true;
            r.Error = t->errorText[0] ? t->errorText : curl_easy_strerror(m->data.result);
            if (m->data.result == CURLE_PEER_FAILED_VERIFICATION && UntrustedIssuer(t->easy))
                r.Error +=
                    "; to trust the service, set CaFile in settings.toml (or VANTOR_CA_FILE) "
                    "to the PEM file of the authority that signed its certificate";
        } else {
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            r.Status = status;
            r.Body = std::move(t->answer);
        }
        finished.emplace_back(t->completion, std::move(r));
        RemoveTransfer(core, t->id);
    }
    for (auto& [completion, result] : finished) completion.Complete(std::move(result));
}

}  // namespace detail

namespace {
size_t OnAnswerBytes(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<detail::Transfer*>(user);
    t->answer.append(data, size * count);
    return size * count;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl failed to start");
    });
}
}  // namespace

// ---- HttpClient ----

HttpClient::HttpClient() : _core(std::make_shared<detail::ClientCore>()) {
    GlobalInit();
    _core->multi = curl_multi_init();
    if (!_core->multi) throw std::runtime_error("libcurl multi handle could not be made");
}

HttpClient::~HttpClient() {
    _core->hook.Detach();
    detail::RemoveAllTransfers(*_core);
    curl_multi_cleanup(_core->multi);
}

HttpCall HttpClient::Send(HttpRequest request) {
    detail::AttachPollHook(_core->hook, _core);
    auto t = std::make_unique<detail::Transfer>();
    t->id = ++_core->nextId;
    detail::IdleHandle pooled = _core->TakeHandle();
    t->easy = pooled.easy;
    if (!t->easy) throw std::runtime_error("libcurl easy handle could not be made");
    CURL* e = t->easy;
    const HttpLimits& lim = _core->limits;

    const std::string& ca = request.CaFile;
    if (!pooled.setUp || pooled.caFile != ca) {
        if (pooled.setUp) curl_easy_reset(e);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnAnswerBytes);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.empty()) {
            // The configured bundle is the whole trust: the system folder is not consulted beside
            // it.
            curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
            curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        }
    }
    t->caFile = ca;
    curl_easy_setopt(e, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, lim.ConnectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, lim.LowSpeedBytesPerSecond);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, lim.LowSpeedSeconds);
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 0L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, NoProxyList().c_str());
    // libcurl counts idle time in whole seconds and reuses while fewer than maxage + 1 have passed.
    curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, std::max(0L, lim.ReuseIdleSeconds - 1));

    for (auto& [name, value] : request.Headers) {
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    // No "Expect: 100-continue" round trip for larger bodies.
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (request.Method == HttpMethod::Post) {
        t->requestBody = std::move(request.Body);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->requestBody.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->requestBody.data());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }

    HttpCall call;
    call._core = _core;
    call._id = t->id;
    call._completion = t->completion;
    if (curl_multi_add_handle(_core->multi, e) != CURLM_OK)
        throw std::runtime_error("libcurl refused a transfer");
    _core->transfers.emplace(t->id, std::move(t));
    // Put the request on the wire now; its answer is read by the next poll.
    int running = 0;
    curl_multi_perform(_core->multi, &running);
    return call;
}

void HttpClient::Poll() {
    detail::PollTransfers(*_core);
}

void HttpClient::Wait(int ms) {
    if (_core->transfers.empty()) return;
    curl_multi_poll(_core->multi, nullptr, 0, ms, nullptr);
}

void HttpClient::CloseIdleConnections() {
    if (!_core->transfers.empty()) return;
    // The pool lives in the multi handle; a fresh one starts with none.
    CURLM* fresh = curl_multi_init();
    if (!fresh) return;
    curl_multi_cleanup(_core->multi);
    _core->multi = fresh;
}

std::size_t HttpClient::InFlight() const {
    return _core->transfers.size();
}
std::uint64_t HttpClient::ConnectionsOpened() const {
    return _core->connections;
}
void HttpClient::SetLimits(const HttpLimits& limits) {
    _core->limits = limits;
}
HttpLimits HttpClient::Limits() const {
    return _core->limits;
}

}  // namespace engine::net
