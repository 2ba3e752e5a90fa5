// The request routine against a real loopback HTTPS server: what goes out, which callback an
// answer reaches, what is logged, and how failures and expired sessions end the session.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PipelineFixture.h"

using namespace pipeline_test;
using engine::LogEntry;
using engine::LogLevel;
using testing_support::ScriptedAnswer;

namespace {

// The form text alone selects the method: empty means GET, anything else here POST. Neither
// function has a scripted answer, so both rely on the test server answering 200 by itself.
TEST_F(PipelineTest, EmptyFormIsGetWithThreeHeadersOtherwisePostWithContentTypeOnly) {
    Outcome get = Request("InsertIpPlatformVersionCheck", "");
    Outcome post = Request("UpdatePlayer", R"({"a":1})");
    EXPECT_EQ(get.calls, std::vector<std::string>{"OK"});
    EXPECT_EQ(post.calls, std::vector<std::string>{"OK"});

    auto got = server->Received();
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Method, "GET");
    EXPECT_EQ(got[0].Path, "/WebService/api/Master/InsertIpPlatformVersionCheck");
    EXPECT_EQ(got[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(got[0].Header("Version"), "0.9.42");
    EXPECT_EQ(got[0].Header("Platform"), "Linux");
    EXPECT_EQ(got[0].Body, "");

    EXPECT_EQ(got[1].Method, "POST");
    EXPECT_EQ(got[1].Path, "/WebService/api/Master/UpdatePlayer");
    EXPECT_EQ(got[1].Header("Content-Type"), "application/json");
    // Counted as well as compared, since a second Content-Type header added on the way would go
    // unnoticed by a lookup of its value.
    EXPECT_EQ(got[1].HeaderCount("Content-Type"), 1u);
    EXPECT_FALSE(got[1].Header("Version"));
    EXPECT_FALSE(got[1].Header("Platform"));
    EXPECT_EQ(got[1].Body, R"({"a":1})");
}

TEST_F(PipelineTest, NonAsciiGoesOutAsOneQuestionMarkPerCharacterAndComesBackOnePerByte) {
    server->Script("UpdatePlayer", {200, "caf\xc3\xa9 \xf0\x9f\x9a\x80"});
    // e-diaeresis (2 bytes), a rocket (4 bytes), a CJK letter (3 bytes), a stray byte.
    Outcome o =
        Request("UpdatePlayer", "{\"n\":\"Zo\xc3\xab \xf0\x9f\x9a\x80 \xe6\x98\x9f \xff\"}");
    auto got = server->Received();
    ASSERT_EQ(got.size(), 1u);
    // Outgoing text is replaced per character: two, four and three bytes each shrink to one
    // question mark, and the stray byte gets one of its own.
    EXPECT_EQ(got[0].Body, "{\"n\":\"Zo? ? ? ?\"}");
    EXPECT_EQ(o.text, "caf?? ????");
}

// One row per status the table names: the callback that must run, and the debugging log.
struct StatusRow {
    int status;
    const char* callback;
    std::vector<LogEntry> debugLog;  // with EnableDebugging; {url} and {text} filled in below
    std::vector<LogEntry> quietLog;  // without it
};

// Replaces each placeholder wherever it occurs, the URL first and then the text. The search starts
// over from the beginning after a replacement, so a value must not contain its own placeholder or
// the loop would not end.
std::string Fill(std::string s, const std::string& url, const std::string& text) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{url}", url}, {"{text}", text}})
        for (std::size_t at; (at = s.find(key)) != std::string::npos;)
            s.replace(at, key.size(), value);
    return s;
}

TEST_F(PipelineTest, EachStatusReachesItsCallbackAndLogsItsLines) {
    // Of these statuses, 500 alone is logged without debugging, and then without its explanatory
    // line. The empty text in the 409 row is not compared; that line is checked by its prefix
    // below.
    const std::vector<StatusRow> rows = {
        {200, "OK", {{LogLevel::Info, "OK(200) {url} : {text}"}}, {}},
        {201,
         "Created",
         {{LogLevel::Error, "Typically incorrect version of application"},
          {LogLevel::Error, "Created(201) {url} : {text}"}},
         {}},
        {400, "BadRequest", {{LogLevel::Error, "BadRequest(400) {url} : {text}"}}, {}},
        {403,
         "Forbidden",
         {{LogLevel::Error, "Typically mismatch with the server SessionToken"},
          {LogLevel::Error, "Forbidden(403) {url} : {text}"}},
         {}},
        {404,
         "NotFound",
         {{LogLevel::Error,
           "Typically incorrect username or password or webservice function NotFound(404) {url} : "
           "{text}"}},
         {}},
        {406,
         "NotAcceptable",
         {{LogLevel::Error, "NotAcceptable(406) {url} : Null model or SQL injection"}},
         {}},
        {409, "Conflict", {{LogLevel::Warning, ""}}, {}},
        {500,
         "InternalServerError",
         {{LogLevel::Error, "Typically error in data access layer, exception thrown"},
          {LogLevel::Error, "InternalServerError(500) {url} : {text}"}},
         {{LogLevel::Error, "InternalServerError(500) {url} : {text}"}}},
    };
    const std::string url = server->ServiceRoot() + "/GetPlayer";
    for (bool debug : {true, false}) {
        for (const StatusRow& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << "status " << row.status << (debug ? " debugging" : " quiet"));
            // The body differs by status, so an answer left over from another row cannot pass for
            // this one.
            std::string text = "answer " + std::to_string(row.status);
            server->Script("GetPlayer", {row.status, text});
            web->EnableDebugging = debug;
            // The in-flight list and the log outlive a request, so both are emptied before the
            // next row is judged.
            web->GetQueriesRunning().clear();
            logs.Clear();

            Outcome o = Request("GetPlayer", R"({"x":1})");
            EXPECT_EQ(o.calls, std::vector<std::string>{row.callback});
            EXPECT_EQ(o.code, row.status);
            EXPECT_EQ(o.text, text);
            // Answered, whatever the status: no longer in flight.
            EXPECT_TRUE(web->GetQueriesRunning().empty());

            // With debugging on, a line for the outgoing request precedes the answer's lines,
            // which is why it goes in at the front and moves the row's own entries down by one.
            std::vector<LogEntry> expected = debug ? row.debugLog : row.quietLog;
            if (debug)
                expected.insert(expected.begin(),
                                {LogLevel::Info, "Request({url}, POST) : {\"x\":1}"});
            auto& seen = logs.Entries();
            // The sizes must match before the loop indexes both lists; a surplus line is an error
            // too.
            ASSERT_EQ(seen.size(), expected.size()) << logs.Dump();
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(seen[i].level, expected[i].level) << logs.Dump();
                // Index 1 because the request line holds index 0. Without debugging the 409 row
                // expects no lines, so this branch is not reached then.
                if (row.status == 409 && i == 1)  // a fixed explanation of our own after the URL
                    EXPECT_EQ(seen[i].text.rfind("Conflict(409) " + url + " : ", 0), 0u)
                        << seen[i].text;
                else
                    EXPECT_EQ(seen[i].text, Fill(expected[i].text, url, text));
            }
        }
    }
}

TEST_F(PipelineTest, OkWhoseTextSaysFailedIsLoggedAsAnError) {
    // The body decides how a 200 is logged: this text turns the line into an error marked
    // "Failed(200)". The callback is still OK, so a caller has to look at the text itself.
    server->Script("GetPlayer", {200, "Failed to update"});
    web->EnableDebugging = true;
    Outcome o = Request("GetPlayer", "{}");
    EXPECT_EQ(o.calls, std::vector<std::string>{"OK"});
    EXPECT_TRUE(logs.Has(LogLevel::Error,
                         "Failed(200) " + server->ServiceRoot() + "/GetPlayer : Failed to update"));
}

TEST_F(PipelineTest, UnknownStatusCallsNothingAndIsAlwaysLogged) {
    // None of these three is in the table of handled statuses. Debugging has not been switched on
    // here, so the line expected below appears without it.
    for (int status : {302, 401, 202}) {
        SCOPED_TRACE(status);
        server->Script("GetPlayer", {status, "moved"});
        logs.Clear();
        Outcome o;
        web->OpenRequest("GetPlayer", "{}", Recording(o));
        // There is no callback to wait for, so the log line marks the end of the request. The
        // three extra frames would show a callback that came late.
        ASSERT_TRUE(RunUntilReal(
            [&] { return logs.Has("Unhandled response code on function: GetPlayer"); }));
        Step(3);
        EXPECT_TRUE(o.calls.empty());
        EXPECT_TRUE(logs.Has(LogLevel::Error, "Unhandled response code on function: GetPlayer"));
    }
    // An unhandled status still takes its name off the in-flight list, and the 401 does not end
    // the session the way an unhandled 403 does.
    EXPECT_TRUE(web->GetQueriesRunning().empty());
    EXPECT_FALSE(SceneController::ForcedOffline);
}

// A screen that waits on an answer hears of every refusal through Otherwise, also of a status
// the handler has no callback for; a 200 and a 403 without Forbidden keep their own ways.
TEST_F(PipelineTest, OtherwiseHearsEveryRefusalWithoutACallbackOfItsOwn) {
    struct Row {
        int status;
        std::vector<std::string> calls;
    };
    // Otherwise stands in for the missing BadRequest and for the unlisted 302, but stays out when
    // InternalServerError or OK has its own callback. The 403 row has no Forbidden callback, so it
    // expects no call and a forced offline state instead.
    for (const Row& row : {Row{302, {"Otherwise"}}, Row{400, {"Otherwise"}},
                           Row{500, {"InternalServerError"}}, Row{200, {"OK"}}, Row{403, {}}}) {
        SCOPED_TRACE(row.status);
        // The flag is static and would carry over from one row to the next.
        SceneController::ForcedOffline = false;
        server->Script("GetPlayer", {row.status, "text"});
        std::vector<std::string> calls;
        auto record = [&calls](const char* name) {
            return [&calls, name](std::int64_t, const std::string&) { calls.push_back(name); };
        };
        RequestHandler h;
        h.OK = record("OK");
        h.InternalServerError = record("InternalServerError");
        h.Otherwise = record("Otherwise");
        web->OpenRequest("GetPlayer", "{}", std::move(h));
        // Waiting on the in-flight list works for each row, including the one that calls nothing,
        // because the name is removed whatever the answer. The two further frames let a late call
        // show itself.
        ASSERT_TRUE(RunUntilReal([&] { return web->GetQueriesRunning().empty(); }, 20));
        Step(2);
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(SceneController::ForcedOffline, row.status == 403);
    }
}

TEST_F(PipelineTest, NameIsInFlightWhenOpenRequestReturnsAndLeavesWithItsAnswer) {
    server->Script("GetMiniGame", {409, ""});
    server->Script("UpdatePlayer", {500, ""});
    Outcome a, b, c;
    web->OpenRequest("GetPlayer", "{}", Recording(a));
    web->OpenRequest("GetMiniGame", "{}", Recording(b));
    // The second request under the same name gets its own entry; the list counts requests, not
    // distinct names.
    web->OpenRequest("GetPlayer", "{}");
    web->OpenRequest("UpdatePlayer", "{}", Recording(c));
    // Checked before a frame has been stepped, so the names must be entered by OpenRequest itself,
    // in call order.
    EXPECT_EQ(web->GetQueriesRunning(),
              (std::vector<std::string>{"GetPlayer", "GetMiniGame", "GetPlayer", "UpdatePlayer"}));
    // A refusal ends its request as a 200 does: nothing waiting for the list waits forever.
    ASSERT_TRUE(RunUntilReal(
        [&] { return a.Done() && b.Done() && c.Done() && web->GetQueriesRunning().empty(); }));
    EXPECT_EQ(b.calls, std::vector<std::string>{"Conflict"});
    EXPECT_EQ(c.calls, std::vector<std::string>{"InternalServerError"});

    // So does a request lost on the network, with or without its own callback.
    UseClosedPort();
    Outcome lost = Request("UpdatePlayer", "{}");
    EXPECT_EQ(lost.calls, std::vector<std::string>{"NetworkError"});
    // With no NetworkError callback the failure takes the client's default path, and the name must
    // leave the list there as well.
    RequestSilently("UpdatePlayer", "{}");
    EXPECT_TRUE(web->GetQueriesRunning().empty());
}

TEST_F(PipelineTest, GuestOutsideGuestFunctionsSendsNothingAndGetsOkAtOnce) {
    // The mixed case shows that the guest name is recognised whatever its capitals.
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("GuEsT");
    Outcome o;
    web->OpenRequest("InsertHighscore", R"({"Statistic":"x"})", Recording(o));
    // Before OpenRequest returned:
    EXPECT_EQ(o.calls, std::vector<std::string>{"OK"});
    // Code 0 with the text "guest" tells a caller that no server answered; a real success would
    // carry 200.
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.text, "guest");
    EXPECT_TRUE(web->GetQueriesRunning().empty());
    EXPECT_TRUE(logs.Has(LogLevel::Error,
                         "Guest cannot make post requests. Function name: InsertHighscore"));
    EXPECT_EQ(web->RunningRoutines(), 1u);  // it yields one frame, then ends
    Step();
    EXPECT_EQ(web->RunningRoutines(), 0u);

    // Guest functions go out as usual.
    Outcome v = Request("ValidatePlayer", "{}");
    Outcome g = Request("InsertGuestLogin", "{}");
    EXPECT_EQ(v.code, 200);
    EXPECT_EQ(g.code, 200);
    EXPECT_EQ(server->ReceivedCount("InsertHighscore"), 0u);
    EXPECT_EQ(server->ReceivedCount(), 2u);
}

TEST_F(PipelineTest, FifthNetworkFailureInARowForcesOffline) {
    UseClosedPort();
    for (int i = 1; i <= 4; ++i) {
        // Sent without callbacks on purpose: a failure that has its own NetworkError callback is
        // not counted.
        RequestSilently("UpdatePlayer", "{}");
        EXPECT_EQ(WebserviceController::_FailedAttempts, i);
    }
    EXPECT_FALSE(SceneController::ForcedOffline);
    EXPECT_EQ(engine::net::Multiplayer::DisconnectCount(), 0);

    // The fifth failure starts the count again at 0 while forcing offline, so the count alone does
    // not show that the limit was reached; the flag and the one disconnect do.
    RequestSilently("UpdatePlayer", "{}");
    EXPECT_EQ(WebserviceController::_FailedAttempts, 0);
    EXPECT_TRUE(SceneController::ForcedOffline);
    EXPECT_EQ(engine::net::Multiplayer::DisconnectCount(), 1);
    // The scene change is checked after a further frame, whereas the flag and the disconnect are
    // there once the routine has ended.
    Step();
    EXPECT_EQ(engine::Scenes::ActiveName(), "LoginScreen");
}

TEST_F(PipelineTest, A200BetweenFailuresResetsTheCountAndOwnCallbacksAreNotCounted) {
    // Kept before UseClosedPort overwrites the address, since the test needs the working server
    // again later.
    std::string good = engine::Settings::Current().ServiceBaseUrl;
    UseClosedPort();
    for (int i = 0; i < 3; ++i) RequestSilently("UpdatePlayer", "{}");
    // A failure with its own callback is the operation's business.
    Outcome own = Request("UpdatePlayer", "{}");
    EXPECT_EQ(own.calls, std::vector<std::string>{"NetworkError"});
    EXPECT_FALSE(own.error.empty());
    // Three silent failures were counted and the fourth, with its own callback, was not.
    EXPECT_EQ(WebserviceController::_FailedAttempts, 3);

    auto v = engine::Settings::Current();
    v.ServiceBaseUrl = good;
    engine::Settings::Set(v);
    // One 200 clears the count, even though the request had no callbacks.
    RequestSilently("UpdatePlayer", "{}");
    EXPECT_EQ(WebserviceController::_FailedAttempts, 0);

    UseClosedPort();
    // Seven counted failures in total, 3 + 4, but no more than four in a row, so the client stays
    // online.
    for (int i = 0; i < 4; ++i) RequestSilently("UpdatePlayer", "{}");
    EXPECT_EQ(WebserviceController::_FailedAttempts, 4);
    EXPECT_FALSE(SceneController::ForcedOffline);
}

TEST_F(PipelineTest, ForbiddenWithoutItsCallbackForcesOfflineEvenWithOtherCallbacks) {
    server->Script("UpdatePlayer", {403, "no"});
    // Both flags are raised first so that their being cleared can be seen afterwards.
    SceneController::PlayerIsLoading = true;
    SceneController::PlayerIsValidated = true;
    Outcome o;
    RequestHandler h = Recording(o);
    // The remaining callbacks do not stand in for the missing one: an unhandled 403 ends the
    // session and calls none of them.
    h.Forbidden = nullptr;
    web->OpenRequest("UpdatePlayer", "{}", h);
    ASSERT_TRUE(RunUntilReal([] { return SceneController::ForcedOffline; }));
    EXPECT_TRUE(o.calls.empty());
    EXPECT_FALSE(SceneController::PlayerIsLoading);
    EXPECT_FALSE(SceneController::PlayerIsValidated);
    EXPECT_EQ(engine::net::Multiplayer::DisconnectCount(), 1);
    Step();
    EXPECT_EQ(engine::Scenes::ActiveName(), "LoginScreen");
}

TEST_F(PipelineTest, ForbiddenWithEmptyActionIsAcceptedSilently) {
    server->Script("UpdatePlayer", {403, "no"});
    RequestHandler h;
    // A callback that does nothing still counts as one, so the refusal is handled and the session
    // goes on. Leaving it null would force offline, as in the test above.
    h.Forbidden = WebserviceController::EmptyAction;
    h.NetworkError = WebserviceController::EmptyAction;
    web->OpenRequest("UpdatePlayer", "{}", h);
    // Both conditions are needed: the request must have reached the server, and the routine must
    // have finished with the answer before the unchanged state means anything.
    ASSERT_TRUE(
        RunUntilReal([&] { return server->ReceivedCount() == 1 && web->RunningRoutines() == 0; }));
    EXPECT_FALSE(SceneController::ForcedOffline);
    EXPECT_EQ(engine::Scenes::ActiveName(), "Arena");
}

TEST_F(PipelineTest, ForceOfflineInTheLoginSceneStaysThere) {
    // Loading the login scene replaces the components of "Arena", so the client has to be fetched
    // anew through Instance.
    engine::Scenes::Load("LoginScreen");
    ASSERT_TRUE(SceneController::InLoginScreen());
    // The reference turns empty when its component is destroyed. That is how the check after
    // ForceOffline tells a scene left alone from one loaded a second time.
    engine::Ref<WebserviceController> login(WebserviceController::Instance());
    ASSERT_TRUE(login);
    SceneController::PlayerIsLoading = true;
    login->ForceOffline();
    Step(3);
    EXPECT_TRUE(SceneController::ForcedOffline);
    EXPECT_FALSE(SceneController::PlayerIsLoading);
    EXPECT_TRUE(login);  // the scene was not loaded again
    EXPECT_EQ(engine::net::Multiplayer::DisconnectCount(), 1);
}

TEST_F(PipelineTest, ForcedOfflineSwitchesOnlyToTheLoginScene) {
    SceneController::ForcedOffline = true;
    auto* scene = web->GetComponent<SceneController>();
    // A refused switch leaves the scene as it is and writes one log line; nothing is thrown or
    // returned to tell the caller.
    scene->SwitchSceneName("SolarSystem");
    Step();
    EXPECT_EQ(engine::Scenes::ActiveName(), "Arena");
    EXPECT_TRUE(
        logs.Has(LogLevel::Info, "Canceled load scene 'SolarSystem'. Reason: Forced offline."));
    // The login scene is the exception, since forcing offline leads there itself.
    scene->SwitchSceneName("LoginScreen");
    Step();
    EXPECT_EQ(engine::Scenes::ActiveName(), "LoginScreen");
}

TEST_F(PipelineTest, DestroyedComponentNeverSeesItsAnswer) {
    // The answer is held back 0.3 s, which leaves time to destroy the client after the server has
    // the request and before it replies.
    server->Script("GetPlayer", {200, "late", 0.3});
    Outcome o;
    web->OpenRequest("GetPlayer", "{}", Recording(o));
    ASSERT_TRUE(RunUntilReal([&] { return server->ReceivedCount() == 1; }));
    engine::Destroy(&web->Owner());
    Step();
    EXPECT_FALSE(web);
    // Destroying the owner must also give up the transfer, not just drop its callback.
    EXPECT_EQ(engine::net::HttpClient::Shared().InFlight(), 0u);
    // 400 ms is longer than the 300 ms delay, so an answer that was still coming would have
    // arrived before the last frames are stepped.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Step(10);
    EXPECT_TRUE(o.calls.empty());
}

TEST_F(PipelineTest, UntrustedServerCertificateIsANetworkError) {
    // A second server with an authority of its own. Requests still go to the first one, but the
    // client now trusts the second one's authority, so the TLS handshake fails.
    testing_support::TestServer other;
    auto v = engine::Settings::Current();
    v.CaFile = other.AuthorityFile().string();
    engine::Settings::Set(v);
    Outcome o = Request("GetPlayer", "{}");
    EXPECT_EQ(o.calls, std::vector<std::string>{"NetworkError"});
    EXPECT_FALSE(o.error.empty());
    // The connection failed before a request was sent, so the server has recorded nothing.
    EXPECT_EQ(server->ReceivedCount(), 0u);
}

TEST_F(PipelineTest, AnyAnswerBodyReachesTheCallbackAsText) {
    // One of each byte value, NUL included, so a body treated as a C string would be cut off at
    // its first byte.
    std::string binary;
    for (int i = 0; i < 256; ++i) binary.push_back(char(i));
    std::string big(10u << 20, 'a');
    // A byte above 127 every 4096 positions checks the replacement across the whole 10 MB and not
    // just near the start.
    for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = char(0xC3);
    struct Case {
        const char* name;
        std::string body;
    };
    for (const Case& c : {Case{"binary", binary}, Case{"10 MB", big}, Case{"empty", ""},
                          Case{"invalid UTF-8", "\xc3\x28 \xa0\xa1 \xf0\x28\x8c"}}) {
        SCOPED_TRACE(c.name);
        server->Script("GetPlayer", {200, c.body});
        Outcome o = Request("GetPlayer", "{}");
        ASSERT_EQ(o.calls, std::vector<std::string>{"OK"});
        // The replacement is one byte for one byte, so the lengths must agree, and the loop below
        // relies on that when it indexes both.
        ASSERT_EQ(o.text.size(), c.body.size());
        for (std::size_t i = 0; i < c.body.size(); ++i) {
            // Plain char may be signed, and 0xC3 would then be negative and fail the test for
            // values above 127.
            unsigned char b = static_cast<unsigned char>(c.body[i]);
            if (o.text[i] != (b > 127 ? '?' : char(b))) {
                ADD_FAILURE() << "byte " << i;
                // Stops at the first difference; a shifted 10 MB text would otherwise report
                // millions of failures.
                break;
            }
        }
    }
}

TEST_F(PipelineTest, DebugLogShowsNoSecrets) {
    web->EnableDebugging = true;
    Vantor::PlayerModel player("pilot");
    player.Password = "hunter2";
    player.TempPassword = "temp-secret";
    player.SessionToken = "tok-123";
    // The record is sent back in the body of a 500, so its secrets pass through the logging of the
    // answer as well as that of the request.
    server->Script("UpdatePlayer", {500, Webservice::Models::ToJson(player)});
    server->Script("ValidatePlayer", {200, "\"session-token-xyz\""});

    Outcome update = Request("UpdatePlayer", Webservice::Models::ToJson(player));
    Outcome login = Request("ValidatePlayer", Webservice::Models::ToJson(player));
    EXPECT_EQ(login.text, "\"session-token-xyz\"");  // the callback gets the token itself

    for (const char* secret : {"hunter2", "temp-secret", "tok-123", "session-token-xyz"})
        EXPECT_FALSE(logs.HasSubstring(secret)) << secret << "\n" << logs.Dump();
    // Masking keeps the member names and the harmless values, so the log line can still be used to
    // follow a record.
    EXPECT_TRUE(logs.HasSubstring("\"Password\":\"***\""));
    EXPECT_TRUE(logs.HasSubstring("\"PlayerName\":\"pilot\""));
    // This answer is a bare token with no member name to mask by, so the whole text is replaced.
    EXPECT_TRUE(
        logs.Has(LogLevel::Info, "OK(200) " + server->ServiceRoot() + "/ValidatePlayer : ***"));
    // What was sent is the record as it is.
    EXPECT_NE(server->Received()[0].Body.find("hunter2"), std::string::npos);
}

TEST_F(PipelineTest, SetConnectingBackToFalseLetsTheVersionCheckGoAgainAfterASecond) {
    auto& q = web->GetQueriesRunning();
    // q refers to the client's own list, so assigning here sets its state directly and later
    // checks see the routine's changes.
    q = {"InsertIpPlatformVersionCheck", "GetPlayer", "InsertIpPlatformVersionCheck"};
    web->StartRoutine(web->SetConnectingBackToFalse());
    // Thirty frames are less than the one second the routine waits, so the list must still be
    // whole.
    Step(30);
    EXPECT_EQ(q.size(), 3u);
    ASSERT_TRUE(RunUntil([&] { return q.size() == 2; }, 2));
    EXPECT_GE(engine::Time::GameTime(), 1.0);
    // One entry goes, the first match; the later version check and the order of the rest are kept.
    EXPECT_EQ(q, (std::vector<std::string>{"GetPlayer", "InsertIpPlatformVersionCheck"}));
}

TEST_F(PipelineTest, InstanceFollowsTheLoadedScene) {
    WebserviceController* first = WebserviceController::Instance();
    EXPECT_EQ(first, web.Get());
    engine::Scenes::Register("Empty", [] { engine::SceneObject::Create("Nothing"); });
    // This scene has no client, so Instance must give null here and not a pointer to the component
    // that went away with "Arena".
    engine::Scenes::Load("Empty");
    EXPECT_EQ(WebserviceController::Instance(), nullptr);
    engine::Scenes::Load("LoginScreen");
    WebserviceController* again = WebserviceController::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetComponent<SceneController>() != nullptr, true);
}

TEST_F(PipelineTest, CreationInstallsTheRecordsFormAndClearsDebugging) {
    // Creating the client in SetUp has already replaced the process-wide plain JSON default with
    // the annotated form.
    EXPECT_EQ(engine::DefaultJsonSettings(), engine::GetJsonSettings());
    EXPECT_FALSE(web->EnableDebugging);
    // The functions a guest may call; the guest test above shows that other names are answered
    // locally. The comparison is by order too, so an addition has to be made in both places.
    EXPECT_EQ(web->GuestFunctions,
              (std::vector<std::string>{"InsertIpPlatformVersionCheck", "GetPlayerScores",
                                        "GetZorbitScores", "GetHighestScores", "GetLowestScores",
                                        "GetTenZorbitScores", "InsertDidiredi", "InsertGuestLogin",
                                        "ValidatePlayer"}));
    EXPECT_EQ(WebserviceController::WEBSERVICELOCATION(), server->ServiceRoot());
}

TEST_F(PipelineTest, TurnElementsBackOnActivatesMenusThenEnablesScripts) {
    auto* menu = engine::SceneObject::Create("Menu");
    menu->SetActive(false);
    auto* other = engine::SceneObject::Create("Other");
    auto* script = other->AddComponent<engine::Component>();
    script->SetEnabled(false);
    web->AddMenuToTurnOn(menu);
    web->AddScriptToTurnOn(script);
    // This menu is registered and then destroyed before the call, so TurnElementsBackOn must pass
    // over an entry whose object no longer exists.
    auto* gone = engine::SceneObject::Create("Gone");
    web->AddMenuToTurnOn(gone);
    engine::DestroyNow(gone);
    web->TurnElementsBackOn();
    EXPECT_TRUE(menu->ActiveSelf());
    EXPECT_TRUE(script->Enabled());
}

}  // namespace

TEST_F(PipelineTest, APlainHttpAddressGetsNothingUnlessLoopbackIsAllowedInsecure) {
    // A plain HTTP server on loopback that counts what reaches it.
    httplib::Server plain;
    // Atomic because the handler runs on the server's side while the test thread reads the count.
    std::atomic<int> received{0};
    plain.Post(R"(/WebService/api/Master/.*)", [&](const httplib::Request&, httplib::Response& r) {
        ++received;
        r.set_content("\"token\"", "application/json");
    });
    plain.set_keep_alive_max_count(1);
    // Binding before the thread starts makes the port known here, so the address can be built
    // without waiting for the server loop.
    int port = plain.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { plain.listen_after_bind(); });
    auto v = engine::Settings::Current();
    v.ServiceBaseUrl = "http://127.0.0.1:" + std::to_string(port);
    engine::Settings::Set(v);

    Outcome o = Request("ValidatePlayer", R"({"PlayerName":"Ann","Password":"secret"})");
    EXPECT_EQ(o.calls, std::vector<std::string>{"NetworkError"});
    // The client refuses the address itself and reports it as a network error that names both the
    // rule and the setting that lifts it. The count of 0 shows that the password was not sent.
    EXPECT_NE(o.error.find("not https://"), std::string::npos) << o.error;
    EXPECT_NE(o.error.find("AllowInsecureLoopback"), std::string::npos) << o.error;
    EXPECT_EQ(received.load(), 0);

    // v still holds the plain HTTP address, so the setting is the one thing that differs from the
    // first attempt.
    v.AllowInsecureLoopback = true;
    engine::Settings::Set(v);
    o = Request("ValidatePlayer", R"({"PlayerName":"Ann","Password":"secret"})");
    EXPECT_EQ(o.calls, std::vector<std::string>{"OK"});
    EXPECT_EQ(received.load(), 1);
    // The serving thread returns from its loop only after stop, so the join has to follow it.
    // Destroying a thread that was not joined would end the program, which is why the checks above
    // are non-fatal and cannot return early.
    plain.stop();
    serving.join();
}
