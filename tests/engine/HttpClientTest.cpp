// The HTTP client against a real loopback HTTPS server: answers, verification, limits, reuse
// and abandoned requests.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Harness.h"
#include "TestServer.h"
#include "engine/core/Core.h"
#include "engine/net/HttpClient.h"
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
    void Fetch(HttpRequest request) { StartRoutine(Run(std::move(request))); }

private:
    Routine Run(HttpRequest request) {
        HttpCall call = HttpClient::Shared().Send(std::move(request));
        HttpResult r = co_await call;
        resumed = true;
        result = std::move(r);
    }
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
    }
    // The right authority, but a certificate that does not name 127.0.0.1.
    values.CaFile = wrongName.AuthorityFile().string();
    Settings::Set(values);
    HttpResult r = FetchNow({HttpMethod::Get, wrongName.ServiceRoot() + "/x", {}, ""});
    EXPECT_TRUE(r.NetworkFailed);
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
    HttpCall loose =
        HttpClient::Shared().Send({HttpMethod::Get, server_->ServiceRoot() + "/Slow", {}, ""});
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

}  // namespace
