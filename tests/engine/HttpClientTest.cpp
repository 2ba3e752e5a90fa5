// The HTTP client against a real loopback HTTPS server: answers, verification, limits, reuse
// and abandoned requests.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "Harness.h"
#include "Sockets.h"
#include "TestServer.h"
#include "engine/core/Core.h"
#include "engine/net/HttpClient.h"
#include "engine/store/SafeFiles.h"
#include "engine/store/Settings.h"

using namespace engine;
using namespace engine::net;
using testing_support::ScriptedAnswer;
using testing_support::TestServer;

namespace {

class Fetcher : public Component {
public:
    std::optional<HttpResult> result;
    bool resumed = false;
    // Trusts what the settings say, as the client's requests do.
    void Fetch(HttpRequest request) {
        request.CaFile = Settings::Current().CaFile;
        StartRoutine(Run(std::move(request)));
    }

private:
    Routine Run(HttpRequest request) {
        HttpCall call = HttpClient::Shared().Send(std::move(request));
        HttpResult r = co_await call;
        resumed = true;
        result = std::move(r);
    }
};

// A loopback HTTPS server that closes a connection, without a word, on the request given by
// DropFrom (1 = the first on each connection, 2 = the second): a server whose idle timeout ends a
// kept-alive connection just as the client sends on it, or one that drops every request. Each
// first answer waits until HoldFirstAnswers connections are open, so that many are pooled.
class DroppingServer {
public:
    DroppingServer(int dropFrom, int holdFirstAnswers = 1)
        : _dropFrom(dropFrom), _hold(holdFirstAnswers) {
        // An answer written to a client that has gone must not end the test process.
        std::signal(SIGPIPE, SIG_IGN);
        auto certs = crypto::MakeLocalCertificates();
        engine::files::WriteFileAtomically(_dir.Path() / "authority.pem",
                                           certs.authority.certificatePem);
        _ctx = SSL_CTX_new(TLS_server_method());
        BIO* b = BIO_new_mem_buf(certs.server.certificatePem.data(),
                                 int(certs.server.certificatePem.size()));
        X509* cert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        b = BIO_new_mem_buf(certs.server.privateKeyPem.data(),
                            int(certs.server.privateKeyPem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        SSL_CTX_use_certificate(_ctx, cert);
        SSL_CTX_use_PrivateKey(_ctx, key);
        X509_free(cert);
        EVP_PKEY_free(key);

        _listen = testing_support::ListenOnLoopback(64, _port);
        _acceptor = std::thread([this] { Accept(); });
    }
    ~DroppingServer() {
        {
            std::lock_guard lock(_m);
            _stopping = true;
            for (int fd : _open) ::shutdown(fd, SHUT_RDWR);
        }
        _cv.notify_all();
        ::shutdown(_listen, SHUT_RDWR);
        _acceptor.join();
        for (auto& t : _connections) t.join();
        ::close(_listen);
        SSL_CTX_free(_ctx);
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(_port) + "/x"; }
    void Trust() const {
        auto v = Settings::Current();
        v.CaFile = (_dir.Path() / "authority.pem").string();
        Settings::Set(v);
    }
    int Requests() const { return _requests; }
    int Connections() const { return _accepted; }

private:
    void Accept() {
        while (true) {
            int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::lock_guard lock(_m);
            if (_stopping) {
                ::close(fd);
                return;
            }
            _open.push_back(fd);
            ++_accepted;
            _cv.notify_all();
            _connections.emplace_back([this, fd] { Serve(fd); });
        }
    }
    // One request's bytes (headers and the Content-Length body), or false when the peer left.
    static bool ReadRequest(SSL* ssl) {
        std::string in;
        char buf[4096];
        std::size_t end;
        while ((end = in.find("\r\n\r\n")) == std::string::npos) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return false;
            in.append(buf, std::size_t(n));
        }
        std::size_t length = 0;
        if (auto at = in.find("Content-Length: "); at != std::string::npos)
            length = std::stoul(in.substr(at + 16));
        while (in.size() < end + 4 + length) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return false;
            in.append(buf, std::size_t(n));
        }
        return true;
    }
    void Serve(int fd) {
        SSL* ssl = SSL_new(_ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            for (int n = 1; ReadRequest(ssl); ++n) {
                ++_requests;
                if (n >= _dropFrom) break;
                {
                    std::unique_lock lock(_m);
                    _cv.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return _stopping || _accepted >= _hold; });
                }
                const char answer[] =
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n\r\nok";
                if (SSL_write(ssl, answer, int(sizeof answer - 1)) <= 0) break;
            }
        }
        SSL_free(ssl);  // no close_notify: the connection just ends
        std::lock_guard lock(_m);
        _open.erase(std::find(_open.begin(), _open.end(), fd));
        ::close(fd);
    }

    testing_support::TempDir _dir;
    const int _dropFrom, _hold;
    SSL_CTX* _ctx = nullptr;
    int _listen = -1;
    int _port = 0;
    std::thread _acceptor;
    std::mutex _m;
    std::condition_variable _cv;
    bool _stopping = false;
    std::vector<int> _open;
    std::vector<std::thread> _connections;
    std::atomic<int> _requests{0};
    std::atomic<int> _accepted{0};
};

// A forward proxy that refuses everything, keeping the first line of each request it was sent.
class RecordingProxy {
public:
    RecordingProxy() {
        _listen = testing_support::ListenOnLoopback(16, _port);
        _thread = std::thread([this] {
            while (true) {
                int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) return;
                std::string in;
                char buf[1024];
                ssize_t n;
                while (in.find("\r\n\r\n") == std::string::npos &&
                       (n = ::read(fd, buf, sizeof buf)) > 0)
                    in.append(buf, std::size_t(n));
                {
                    std::lock_guard lock(_m);
                    _seen.push_back(in.substr(0, in.find("\r\n")));
                }
                const char refused[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
                (void)!::send(fd, refused, sizeof refused - 1, MSG_NOSIGNAL);
                ::close(fd);
            }
        });
    }
    ~RecordingProxy() {
        ::shutdown(_listen, SHUT_RDWR);
        _thread.join();
        ::close(_listen);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    std::vector<std::string> Seen() {
        std::lock_guard lock(_m);
        return _seen;
    }

private:
    int _listen = -1;
    int _port = 0;
    std::thread _thread;
    std::mutex _m;
    std::vector<std::string> _seen;
};

// Sets proxy variables for one test and puts the old ones back.
class ProxyVariables {
public:
    ProxyVariables() {
        for (const char* name : NAMES) {
            if (const char* v = std::getenv(name)) _saved.emplace_back(name, v);
            ::unsetenv(name);
        }
    }
    ~ProxyVariables() {
        for (const char* name : NAMES) ::unsetenv(name);
        for (auto& [name, value] : _saved) ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

private:
    static constexpr const char* NAMES[] = {"https_proxy", "HTTPS_PROXY", "all_proxy",
                                            "ALL_PROXY",   "no_proxy",    "NO_PROXY"};
    std::vector<std::pair<std::string, std::string>> _saved;
};

class HttpClientTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _saved = Settings::Current();
        _limits = HttpClient::Shared().Limits();
        LoadScene([this] { fetcher = SceneObject::Create("Net")->AddComponent<Fetcher>(); });
    }
    void TearDown() override {
        HttpClient::Shared().SetLimits(_limits);
        Settings::Set(_saved);
        EngineTest::TearDown();
        // Nothing outlives the engine whose routines waited for it.
        EXPECT_EQ(HttpClient::Shared().InFlight(), 0u);
        server_.reset();
    }
    HttpResult FetchNow(HttpRequest request) {
        fetcher->result.reset();
        fetcher->Fetch(std::move(request));
        EXPECT_TRUE(RunUntilReal([&] { return fetcher->result.has_value(); }, 20));
        return fetcher->result.value_or(HttpResult{});
    }

    Fetcher* fetcher = nullptr;
    std::unique_ptr<TestServer> server_;  // for tests whose server must outlive the engine

private:
    SettingsValues _saved;
    HttpLimits _limits;
};

TEST_F(HttpClientTest, GetAndPostCarryHeadersAndBodies) {
    TestServer server;
    server.UseAsService();
    server.Script("Echo", {201, "answer \x01\xff bytes"});

    HttpResult get = FetchNow({HttpMethod::Get,
                               server.ServiceRoot() + "/Echo",
                               {{"Version", "1.2"}, {"Platform", "Linux"}},
                               ""});
    ASSERT_FALSE(get.NetworkFailed) << get.Error;
    EXPECT_EQ(get.Status, 201);
    EXPECT_EQ(get.Body, "answer \x01\xff bytes");

    std::string body("binary\0body", 11);
    HttpResult post = FetchNow({HttpMethod::Post,
                                server.ServiceRoot() + "/Echo",
                                {{"Content-Type", "application/json"}},
                                body});
    ASSERT_FALSE(post.NetworkFailed) << post.Error;

    auto got = server.Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Method, "GET");
    EXPECT_EQ(got[0].Function, "Echo");
    EXPECT_EQ(got[0].Header("Version"), "1.2");
    EXPECT_EQ(got[0].Header("Platform"), "Linux");
    EXPECT_EQ(got[1].Method, "POST");
    EXPECT_EQ(got[1].Body, body);
    EXPECT_EQ(got[1].Header("Content-Type"), "application/json");
    EXPECT_FALSE(got[1].Header("Expect").has_value());
}

TEST_F(HttpClientTest, CompletionArrivesInALaterFrameNotInsideSend) {
    TestServer server;
    server.UseAsService();
    fetcher->Fetch({HttpMethod::Get, server.ServiceRoot() + "/X", {}, ""});
    EXPECT_FALSE(fetcher->resumed);
    EXPECT_TRUE(RunUntilReal([&] { return fetcher->resumed; }));
    EXPECT_EQ(fetcher->result->Status, 200);
}

TEST_F(HttpClientTest, ConnectionsAreKeptAndReused) {
    TestServer server;
    server.UseAsService();
    auto before = HttpClient::Shared().ConnectionsOpened();
    for (int i = 0; i < 5; ++i) {
        HttpResult r = FetchNow({HttpMethod::Post, server.ServiceRoot() + "/Again", {}, "x"});
        ASSERT_FALSE(r.NetworkFailed) << r.Error;
    }
    EXPECT_EQ(HttpClient::Shared().ConnectionsOpened() - before, 1u);
    EXPECT_EQ(server.ConnectionsSeen(), 1u);
}

TEST_F(HttpClientTest, RefusedConnectionIsANetworkError) {
    int closedPort;
    {
        TestServer gone;
        closedPort = gone.Port();
    }
    HttpResult r = FetchNow(
        {HttpMethod::Get, "https://127.0.0.1:" + std::to_string(closedPort) + "/x", {}, ""});
    EXPECT_TRUE(r.NetworkFailed);
    EXPECT_FALSE(r.Error.empty());
    EXPECT_EQ(r.Status, 0);
}

// Each case is a server the client must refuse to talk to.
TEST_F(HttpClientTest, UntrustedPeersFailAsNetworkErrors) {
    TestServer server;
    struct Case {
        const char* what;
        std::string caFile;
    };
    TestServer other;  // trusting another authority does not trust this server
    TestServer wrongName(crypto::MakeLocalCertificates({"elsewhere.invalid"}, {}));

    auto values = Settings::Current();
    for (const Case& c :
         {Case{"system store", ""}, Case{"other authority", other.AuthorityFile().string()}}) {
        values.CaFile = c.caFile;
        Settings::Set(values);
        HttpResult r = FetchNow({HttpMethod::Get, server.ServiceRoot() + "/x", {}, ""});
        EXPECT_TRUE(r.NetworkFailed) << c.what;
        // The message says how to trust the service.
        EXPECT_NE(r.Error.find("CaFile"), std::string::npos) << c.what << ": " << r.Error;
        EXPECT_NE(r.Error.find("VANTOR_CA_FILE"), std::string::npos) << c.what << ": " << r.Error;
    }
    // The right authority, but a certificate that does not name 127.0.0.1: trusting is not
    // what would help.
    values.CaFile = wrongName.AuthorityFile().string();
    Settings::Set(values);
    HttpResult r = FetchNow({HttpMethod::Get, wrongName.ServiceRoot() + "/x", {}, ""});
    EXPECT_TRUE(r.NetworkFailed);
    EXPECT_EQ(r.Error.find("CaFile"), std::string::npos) << r.Error;
    EXPECT_EQ(server.ReceivedCount() + wrongName.ReceivedCount(), 0u);
}

// A handle kept from a trusted request must not carry that trust into one made after the
// setting changed, nor may the verified connection be reused for it.
TEST_F(HttpClientTest, ChangedTrustAppliesToTheNextRequest) {
    TestServer server;
    server.UseAsService();
    HttpResult trusted = FetchNow({HttpMethod::Get, server.ServiceRoot() + "/x", {}, ""});
    ASSERT_FALSE(trusted.NetworkFailed) << trusted.Error;

    auto values = Settings::Current();
    const std::string trustedCa = values.CaFile;
    values.CaFile = "";
    Settings::Set(values);
    HttpResult r = FetchNow({HttpMethod::Get, server.ServiceRoot() + "/x", {}, ""});
    EXPECT_TRUE(r.NetworkFailed);

    values.CaFile = trustedCa;
    Settings::Set(values);
    HttpResult again = FetchNow({HttpMethod::Get, server.ServiceRoot() + "/x", {}, ""});
    EXPECT_FALSE(again.NetworkFailed) << again.Error;
    EXPECT_EQ(server.ReceivedCount(), 2u);
}

TEST_F(HttpClientTest, StalledAnswerEndsAsNetworkError) {
    TestServer server;
    server.UseAsService();
    server.Script("Slow", {200, "late", 5.0});
    HttpClient::Shared().SetLimits({10000, 1, 1});
    HttpResult r = FetchNow({HttpMethod::Get, server.ServiceRoot() + "/Slow", {}, ""});
    EXPECT_TRUE(r.NetworkFailed);
    EXPECT_FALSE(r.Error.empty());
}

TEST_F(HttpClientTest, DestroyedOwnerAbandonsTheTransfer) {
    TestServer server;
    server.UseAsService();
    server.Script("Slow", {200, "late", 0.3});
    fetcher->Fetch({HttpMethod::Get, server.ServiceRoot() + "/Slow", {}, ""});
    ASSERT_TRUE(RunUntilReal([&] { return server.ReceivedCount() > 0; }));
    EXPECT_EQ(HttpClient::Shared().InFlight(), 1u);
    Destroy(fetcher);
    Step();
    EXPECT_EQ(HttpClient::Shared().InFlight(), 0u);
    // The answer's moment passes with nothing left to deliver it to.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Step(5);
}

TEST_F(HttpClientTest, EngineGoingAwayDropsItsTransfers) {
    server_ = std::make_unique<TestServer>();
    server_->UseAsService();
    server_->Script("Slow", {200, "late", 2.0});
    fetcher->Fetch({HttpMethod::Get, server_->ServiceRoot() + "/Slow", {}, ""});
    HttpCall loose = HttpClient::Shared().Send({HttpMethod::Get,
                                                server_->ServiceRoot() + "/Slow",
                                                {},
                                                "",
                                                server_->AuthorityFile().string()});
    ASSERT_TRUE(RunUntilReal([&] { return server_->ReceivedCount() == 2; }));
    EXPECT_EQ(HttpClient::Shared().InFlight(), 2u);
    // TearDown destroys the engine with both still waiting, and checks that none is left.
}

TEST_F(HttpClientTest, ManyInFlightAllComplete) {
    TestServer server;
    server.UseAsService();
    std::vector<Fetcher*> fetchers;
    for (int i = 0; i < 40; ++i)
        fetchers.push_back(SceneObject::Create("F")->AddComponent<Fetcher>());
    for (auto* f : fetchers) f->Fetch({HttpMethod::Post, server.ServiceRoot() + "/Many", {}, "n"});
    EXPECT_TRUE(RunUntilReal(
        [&] {
            for (auto* f : fetchers)
                if (!f->result) return false;
            return true;
        },
        30));
    for (auto* f : fetchers) EXPECT_EQ(f->result->Status, 200);
}

// Every pooled connection was closed by the server just as it was reused (more of them than
// libcurl tries on its own): the request still gets its answer, on one new connection.
TEST_F(HttpClientTest, RequestOnConnectionsClosedUnderItIsSentAgainOnANewOne) {
    constexpr int POOLED = 8;
    DroppingServer server(2, POOLED);
    server.Trust();
    std::vector<Fetcher*> fetchers;
    for (int i = 0; i < POOLED; ++i)
        fetchers.push_back(SceneObject::Create("F")->AddComponent<Fetcher>());
    for (auto* f : fetchers) f->Fetch({HttpMethod::Post, server.Url(), {}, "first"});
    ASSERT_TRUE(RunUntilReal(
        [&] {
            return std::all_of(fetchers.begin(), fetchers.end(), [](auto* f) { return f->result; });
        },
        20));
    for (auto* f : fetchers) ASSERT_EQ(f->result->Status, 200) << f->result->Error;
    ASSERT_EQ(server.Connections(), POOLED);

    auto opened = HttpClient::Shared().ConnectionsOpened();
    HttpResult r = FetchNow({HttpMethod::Post, server.Url(), {}, "second"});
    ASSERT_FALSE(r.NetworkFailed) << r.Error;
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "ok");
    EXPECT_EQ(HttpClient::Shared().ConnectionsOpened() - opened, 1u);
}

// A new connection closed without an answer may have carried the request to its end: that is
// a network error, and the request is not sent twice.
TEST_F(HttpClientTest, RequestDroppedOnANewConnectionIsNotSentAgain) {
    DroppingServer server(1);
    server.Trust();
    HttpClient::Shared().CloseIdleConnections();
    HttpResult r = FetchNow({HttpMethod::Post, server.Url(), {}, "once"});
    EXPECT_TRUE(r.NetworkFailed);
    EXPECT_FALSE(r.Error.empty());
    EXPECT_EQ(server.Requests(), 1);
}

// The embedded service is on loopback: a proxy set for the user's other traffic must not take
// its requests, while every other address still goes through the proxy unless no_proxy says.
TEST_F(HttpClientTest, LoopbackNeverGoesThroughAProxy) {
    TestServer server;
    server.UseAsService();
    ProxyVariables env;
    int deadPort;
    {
        RecordingProxy gone;
        deadPort = std::stoi(gone.Url().substr(gone.Url().rfind(':') + 1));
    }
    env.Set("https_proxy", "http://127.0.0.1:" + std::to_string(deadPort));
    env.Set("no_proxy", "example.org");  // a list of the user's own
    const std::string port = std::to_string(server.Port());
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        HttpResult r = FetchNow({HttpMethod::Get, "https://" + host + ":" + port + "/x", {}, ""});
        EXPECT_FALSE(r.NetworkFailed) << host << ": " << r.Error;
        EXPECT_EQ(r.Status, 200) << host;
    }

    RecordingProxy proxy;
    env.Set("https_proxy", proxy.Url());
    // Anywhere in 127.0.0.0/8 is direct: nothing listens on 127.0.0.2, and the proxy hears nothing.
    EXPECT_TRUE(
        FetchNow({HttpMethod::Get, "https://127.0.0.2:" + port + "/x", {}, ""}).NetworkFailed);
    EXPECT_TRUE(proxy.Seen().empty());
    // Another address goes through the proxy ...
    EXPECT_TRUE(FetchNow({HttpMethod::Get, "https://game.invalid/x", {}, ""}).NetworkFailed);
    ASSERT_EQ(proxy.Seen().size(), 1u);
    EXPECT_EQ(proxy.Seen()[0].rfind("CONNECT game.invalid:443 ", 0), 0u) << proxy.Seen()[0];
    // ... unless the user's no_proxy names it.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        ProxyVariables only;
        only.Set("https_proxy", proxy.Url());
        only.Set(name, "example.org,game.invalid");
        EXPECT_TRUE(FetchNow({HttpMethod::Get, "https://game.invalid/x", {}, ""}).NetworkFailed);
        EXPECT_EQ(proxy.Seen().size(), 1u) << name;
    }
}

}  // namespace
