/*
 * Answers HTTPS requests on a loopback port with what the test scripted, and keeps a copy of each
 * request. The constructor writes the certificate files, sets up the library's server, binds a
 * port and returns once the server thread is running. One handler serves GET, POST, PUT and
 * DELETE: it records the request, looks up the answer by function name, waits out its delay and
 * sends it. Handlers run on pool threads while the test scripts and reads from its own, so the
 * scripts, the request list and the port set are touched only under _mutex. The atomic _stopping
 * lets the destructor cut delays short.
 */
#include "TestServer.h"

#include <httplib.h>
#include <strings.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

#include "engine/net/HttpClient.h"
#include "engine/store/SafeFiles.h"
#include "engine/store/Settings.h"

namespace testing_support {

std::optional<std::string> ReceivedRequest::Header(const std::string& name) const {
    for (auto& [k, v] : Headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return std::nullopt;
}

// Tells a header sent twice from one sent once, which Header() can't show because it stops at the
// first match.
std::size_t ReceivedRequest::HeaderCount(const std::string& name) const {
    std::size_t n = 0;
    for (auto& [k, v] : Headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) ++n;
    return n;
}

TestServer::TestServer(std::optional<engine::crypto::LocalCertificates> certificates)
    : _certs(certificates ? *certificates : engine::crypto::MakeLocalCertificates()) {
    _authorityFile = _dir.Path() / "authority.pem";
    auto certFile = _dir.Path() / "server.pem";
    auto keyFile = _dir.Path() / "server.key";
    engine::files::WriteFileAtomically(_authorityFile, _certs.authority.certificatePem);
    engine::files::WriteFileAtomically(certFile, _certs.server.certificatePem);
    engine::files::WriteFileAtomically(keyFile, _certs.server.privateKeyPem);

    // The constructor used here loads certificate and key from paths, so both files have to be
    // written before it runs.
    _server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    if (!_server->is_valid()) throw std::runtime_error("test server: certificate not accepted");
    // Enough threads that 100 keep-alive connections at once are all served.
    _server->new_task_queue = [] { return new httplib::ThreadPool(128); };
    _server->set_keep_alive_max_count(1000000);
    _server->set_keep_alive_timeout(5);
    _server->set_payload_max_length(64u << 20);
    // Answers go out at once instead of waiting on the client's delayed acknowledgement.
    _server->set_tcp_nodelay(true);
    int listening = -1;
    // This replaces the library's default options, hence the explicit call to them. It runs inside
    // bind_to_any_port below, while the local it captures by reference is still alive.
    _server->set_socket_options([&listening](int sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });

    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        ReceivedRequest r;
        r.Method = req.method;
        r.Path = req.path;
        std::string prefix = std::string(SERVICE_PATH) + "/";
        // A path of "/WebService/api/Master/Login" gives "Login". A path that doesn't start with
        // the prefix leaves Function empty.
        if (req.path.rfind(prefix, 0) == 0) r.Function = req.path.substr(prefix.size());
        for (auto& [k, v] : req.headers) r.Headers.emplace_back(k, v);
        r.Body = req.body;
        r.RemotePort = req.remote_port;
        std::string function = r.Function;
        // Recorded before the delay, so a test can see a request whose answer is still held back.
        // The name was copied above because r is moved from here.
        Record(std::move(r));

        ScriptedAnswer a = AnswerFor(function);
        auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(a.DelaySeconds);
        // Sleeps in slices of 5 ms so that _stopping ends a long delay early; otherwise the
        // destructor would wait for it.
        while (!_stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.status = a.Status;
        res.set_content(a.Body, "application/json");
    };
    _server->Get(".*", handle);
    _server->Post(".*", handle);
    _server->Put(".*", handle);
    _server->Delete(".*", handle);

    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) throw std::runtime_error("test server: can't bind a loopback port");
    // The library listens with a backlog of 5; a burst of connections would wait for SYN retries.
    if (listening >= 0) ::listen(listening, 512);
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer() {
    _stopping = true;
    // Idle keep-alive connections would hold the server's threads until their timeout.
    engine::net::HttpClient::Shared().CloseIdleConnections();
    _server->stop();
    if (_thread.joinable()) _thread.join();
}

std::string TestServer::BaseUrl() const {
    return "https://127.0.0.1:" + std::to_string(_port);
}
std::string TestServer::ServiceRoot() const {
    return BaseUrl() + SERVICE_PATH;
}

// Starts from a copy of the current settings, so the fields other than these two stay as they
// were.
void TestServer::UseAsService() const {
    auto values = engine::Settings::Current();
    values.ServiceBaseUrl = BaseUrl();
    values.CaFile = _authorityFile.string();
    engine::Settings::Set(values);
}

void TestServer::Script(const std::string& function, ScriptedAnswer answer) {
    std::lock_guard lock(_mutex);
    _scripts[function] = std::move(answer);
}

void TestServer::ScriptDefault(ScriptedAnswer answer) {
    std::lock_guard lock(_mutex);
    _default = std::move(answer);
}

// Returns a copy, so the lock isn't held during the delay and a later Script() doesn't change an
// answer already picked.
ScriptedAnswer TestServer::AnswerFor(const std::string& function) const {
    std::lock_guard lock(_mutex);
    auto it = _scripts.find(function);
    return it == _scripts.end() ? _default : it->second;
}

void TestServer::Record(ReceivedRequest r) {
    std::lock_guard lock(_mutex);
    _ports.insert(r.RemotePort);
    _received.push_back(std::move(r));
}

std::vector<ReceivedRequest> TestServer::Received() const {
    std::lock_guard lock(_mutex);
    return _received;
}

std::size_t TestServer::ReceivedCount() const {
    std::lock_guard lock(_mutex);
    return _received.size();
}

std::size_t TestServer::ReceivedCount(const std::string& function) const {
    std::lock_guard lock(_mutex);
    std::size_t n = 0;
    for (auto& r : _received)
        if (r.Function == function) ++n;
    return n;
}

// The ports go too: a connection that stays open counts again with its next request.
void TestServer::ClearReceived() {
    std::lock_guard lock(_mutex);
    _received.clear();
    _ports.clear();
}

// Counts client ports, so three requests over one kept-alive connection count as one.
std::size_t TestServer::ConnectionsSeen() const {
    std::lock_guard lock(_mutex);
    return _ports.size();
}

}  // namespace testing_support
