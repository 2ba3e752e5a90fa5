// Two service processes' worth of the service on one PostgreSQL database: sessions, lock-out,
// one-time passwords and limits hold across them; the real program keeps every acknowledged
// write when killed, migrates on demand and answers the load balancer's health check.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <thread>

#include "Files.h"
#include "Harness.h"
#include "PgServer.h"
#include "Program.h"
#include "engine/net/EmbeddedService.h"
#include "service/Json.h"
#include "service/Mailer.h"
#include "service/PgStorage.h"
#include "service/WebService.h"

namespace {

using service::JsonQuote;

// A status of 0 means that no answer came at all, which the kill test uses to notice that the
// service is gone.
struct Reply {
    int status = 0;
    std::string body;
};

// An empty email leaves its field out. The extra text goes in unescaped before the closing brace,
// so it must be valid JSON that starts with a comma.
std::string PlayerBody(const std::string& name, const std::string& password,
                       const std::string& email = "", const std::string& extra = "") {
    std::string s = "{\"PlayerName\":" + JsonQuote(name) + ",\"Password\":" + JsonQuote(password) +
                    ",\"Version\":\"0.9.42\"";
    if (!email.empty()) s += ",\"RegisteredTo\":" + JsonQuote(email);
    return s + extra + "}";
}
// Takes extra fields in the same raw form, for instance ,"Credits":777 with its leading comma.
std::string SessionBody(const std::string& name, const std::string& token,
                        const std::string& extra = "") {
    return "{\"PlayerName\":" + JsonQuote(name) + ",\"SessionToken\":" + JsonQuote(token) + extra +
           "}";
}
// Drops the outer quotes of a JSON string but undoes no escapes, which is enough for a token. Text
// that does not start with a quote comes back unchanged.
std::string Unquote(const std::string& s) {
    return s.size() >= 2 && s.front() == '"' ? s.substr(1, s.size() - 2) : s;
}

// Checks the server's certificate against the instance's own CA file. The long read timeout leaves
// room for requests that are held up inside the service.
std::unique_ptr<httplib::SSLClient> Client(int port, const std::filesystem::path& ca) {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    c->set_ca_cert_path(ca.c_str());
    c->enable_server_certificate_verification(true);
    c->set_read_timeout(30);
    return c;
}

// A failed connection or broken exchange becomes an empty Reply with status 0, so callers need no
// separate error path.
Reply Post(httplib::SSLClient& c, const std::string& function, const std::string& body) {
    auto res = c.Post("/WebService/api/Master/" + function, body, "application/json");
    if (!res) return {};
    return {res->status, res->body};
}

// The two services run in one process but have separate data directories; they share the database
// and the test's clock. What one learns of the other's work therefore has to come through the
// database.
class TwoInstances : public ::testing::Test {
protected:
    struct Instance {
        std::unique_ptr<service::WebService> web;
        int port = 0;
        std::unique_ptr<httplib::SSLClient> client;
        Reply Post(const std::string& f, const std::string& body) {
            return ::Post(*client, f, body);
        }
        // Threads take a client of their own, since requests on a shared one would wait for each
        // other instead of running in parallel.
        std::unique_ptr<httplib::SSLClient> NewClient() { return Client(port, web->CaFile()); }
    };

    void SetUp() override {
        PG_DATABASE_OR_SKIP(url);
        dbUrl = url;
        temp = std::make_unique<testing_support::TempDir>();
        for (int i = 0; i < 2; ++i) {
            service::ServiceConfig c;
            c.DataDir = temp->Path() / ("instance" + std::to_string(i));
            c.Database = url;
            // Low Argon2 costs keep the many registrations and logins of these tests quick.
            c.Argon2 = {1024, 1, 1};
            c.Threads = 8;
            // Reads the fixture's clock at each call, so a test can move time for both services at
            // once.
            c.Clock = [this] { return now.load(); };
            c.RequestLog = [](std::string_view) {};
            auto& in = i == 0 ? a : b;
            in.web = std::make_unique<service::WebService>(c);
            in.port = in.web->Start();
            in.client = in.NewClient();
        }
    }
    void TearDown() override {
        // Both services must end before the directory holding their data is removed, and before
        // the clock they read goes with the fixture.
        a = {};
        b = {};
        temp.reset();
    }

    // Returns the new session's token, or an empty string if the answer has none; a bad status is
    // recorded as a failure without ending the test.
    std::string Register(Instance& in, const std::string& name, const std::string& pw,
                         const std::string& email) {
        Reply r = in.Post("InsertDidiredi", PlayerBody(name, pw, email));
        EXPECT_EQ(r.status, 200);
        return service::JsonObject::Parse(r.body).OptionalString("SessionToken").value_or("");
    }

    std::string dbUrl;
    std::unique_ptr<testing_support::TempDir> temp;
    // In seconds, and atomic because service threads read it while a test moves it on.
    std::atomic<std::int64_t> now{1'800'000'000};
    Instance a, b;
};

TEST_F(TwoInstances, ALoginOnOneEndsTheSessionOnTheOtherAndATokenSeesOnePlayer) {
    std::string first = Register(a, "Ann", "pw", "ann@example.org");
    EXPECT_EQ(b.Post("GetPlayer", SessionBody("Ann", first)).status, 200);
    // Progress written through one is read through the other.
    EXPECT_EQ(a.Post("UpdatePlayer", SessionBody("Ann", first, ",\"Credits\":777")).status, 200);
    Reply seen = b.Post("GetPlayer", SessionBody("Ann", first));
    ASSERT_EQ(seen.status, 200);
    EXPECT_EQ(service::JsonObject::Parse(seen.body).OptionalInt("Credits"), 777);

    // The login through b issues a new token, which must end the session registered through a.
    Reply login = b.Post("ValidatePlayer", PlayerBody("Ann", "pw"));
    ASSERT_EQ(login.status, 200);
    // The answer is the bare token as a JSON string, quotes included.
    std::string second = Unquote(login.body);
    // Asks both, because the instance that did not handle the login must refuse the old token as
    // well.
    for (Instance* in : {&a, &b}) {
        EXPECT_EQ(in->Post("GetPlayer", SessionBody("Ann", first)).status, 403);
        EXPECT_EQ(in->Post("GetPlayer", SessionBody("Ann", second)).status, 200);
    }
}

TEST_F(TwoInstances, ParallelWrongPasswordsOverBothMeetTheLockOutExactly) {
    Register(a, "Ann", "pw", "ann@example.org");
    std::vector<std::thread> threads;
    std::atomic<int> refused{0};
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([&, i] {
            // Odd numbers go to b and even ones to a, ten tries each. With a separate limit of ten
            // per instance, all twenty passwords would have been checked.
            auto c = (i % 2 ? b : a).NewClient();
            if (Post(*c, "ValidatePlayer", PlayerBody("ann", "wrong")).status == 404) ++refused;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused.load(), 20);
    // Exactly the limit's worth of passwords was checked, however the two overlapped.
    PGconn* c = PQconnectdb(dbUrl.c_str());
    // Reads the shared record itself, as the replies cannot tell a wrong password from a refused
    // try: both are 404.
    PGresult* r = PQexec(c, "SELECT cardinality(events) FROM rate_events WHERE kind = 'login'");
    ASSERT_EQ(PQntuples(r), 1);
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "10");
    PQclear(r);
    PQfinish(c);
    // Even the right password is refused now, on either instance, and although the wrong tries
    // spelled the name "ann".
    EXPECT_EQ(a.Post("ValidatePlayer", PlayerBody("Ann", "pw")).status, 404);
    EXPECT_EQ(b.Post("ValidatePlayer", PlayerBody("Ann", "pw")).status, 404);
    // 901 seconds, one more than the fifteen-minute window, so the old tries no longer count.
    now += 15 * 60 + 1;
    EXPECT_EQ(b.Post("ValidatePlayer", PlayerBody("Ann", "pw")).status, 200);
}

TEST_F(TwoInstances, ATemporaryPasswordLetsOneOfTwoParallelLoginsIn) {
    Register(a, "Ann", "pw", "ann@example.org");
    ASSERT_EQ(a.Post("ResetDidirediPassword", R"({"RegisteredTo":"ann@example.org"})").status, 200);
    auto mail = a.web->Store().PendingMail(10, 10);
    ASSERT_EQ(mail.size(), 1u);
    // The stored mail names the instance that sealed it, so the other one can tell it is not its
    // own.
    EXPECT_EQ(mail[0].Sender, a.web->Mail().Sender());
    // Only the process that sealed it can open it.
    EXPECT_FALSE(b.web->Mail().Open(mail[0].Body, now));
    auto body = a.web->Mail().Open(mail[0].Body, now);
    ASSERT_TRUE(body);
    // The password stands on an indented line after a blank one. The pattern is two line breaks
    // and four spaces, six characters, so the twelve characters of the password begin at its
    // position plus 6.
    auto at = body->find("\n\n    ");
    ASSERT_NE(at, std::string::npos);
    std::string temp = body->substr(at + 6, 12);
    std::atomic<int> in{0}, out{0};
    // Status 201 marks a login by temporary password. Both threads send the same one through
    // different instances, so using it up has to be a single step in the database; a check
    // followed by a separate write could let both in.
    std::thread t1([&] {
        auto c = a.NewClient();
        (Post(*c, "ValidatePlayer", PlayerBody("Ann", temp)).status == 201 ? in : out)++;
    });
    std::thread t2([&] {
        auto c = b.NewClient();
        (Post(*c, "ValidatePlayer", PlayerBody("Ann", temp)).status == 201 ? in : out)++;
    });
    t1.join();
    t2.join();
    EXPECT_EQ(in.load(), 1);
    EXPECT_EQ(out.load(), 1);
}

// Each instance keeps its lists while the database's count of their changes stands: the other's
// writes show at the next read, and reads between writes are answered from what is kept. A name
// changed straight in the database, which no count sees, shows which it was.
TEST_F(TwoInstances, RankedListsShowTheOtherInstancesWritesAtOnce) {
    std::string ann = Register(a, "Ann", "pw", "ann@example.org");
    // Sends the score as a JSON string, unlike Credits, which is a number. Returning the status
    // lets the caller assert it.
    auto score = [&](const std::string& value) {
        return a
            .Post("InsertHighscore",
                  SessionBody("Ann", ann,
                              ",\"Statistic\":\"Asteroids\",\"Score\":" + JsonQuote(value)))
            .status;
    };
    // The body is the same each time, and every accepted call counts as one more point, hence 1
    // and later 2 in the list.
    auto point = [&] {
        return a
            .Post("InsertZorbitPoint",
                  R"({"GameId":"g1","PlayerName":"Ann","TimeStamp":"0001-01-01T00:00:00"})")
            .status;
    };
    // Works on a connection of its own, past both services, so neither learns of the change.
    auto rename = [&](const char* sql) {
        PGconn* c = PQconnectdb(dbUrl.c_str());
        PQclear(PQexec(c, sql));
        PQfinish(c);
    };
    const std::string asteroids = R"({"Statistic":"Asteroids"})";
    const std::string credits = R"({"Column":"Credits","Value":"Highest"})";
    const std::string zorbit = R"({"Statistic":"g1"})";
    ASSERT_EQ(score("300"), 200);
    ASSERT_EQ(point(), 200);
    // The first round fills b's lists and the second is answered from them; both must give the
    // same text.
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(b.Post("GetHighestScores", asteroids).body, "\"Ann;300\"");
        EXPECT_EQ(b.Post("GetLowestScores", asteroids).body, "\"Ann;300\"");
        EXPECT_EQ(b.Post("GetPlayerScores", credits).body, "\"Ann;0\"");
        EXPECT_EQ(b.Post("GetZorbitScores", zorbit).body, "\"Ann;1\"");
    }
    rename("UPDATE players SET name = 'Anna' WHERE name = 'Ann'");
    // Still the old name: the answer came from the kept list and not from a fresh query.
    EXPECT_EQ(b.Post("GetHighestScores", asteroids).body, "\"Ann;300\"");
    EXPECT_EQ(b.Post("GetZorbitScores", zorbit).body, "\"Ann;1\"");
    // Puts the name back before the next writes, which make the lists be read afresh.
    rename("UPDATE players SET name = 'Ann' WHERE name = 'Anna'");

    ASSERT_EQ(score("500"), 200);
    ASSERT_EQ(a.Post("UpdatePlayer", SessionBody("Ann", ann, ",\"Credits\":70")).status, 200);
    ASSERT_EQ(point(), 200);
    EXPECT_EQ(b.Post("GetHighestScores", asteroids).body, "\"Ann;500\"");
    // The earlier 300 is still there beside the new 500, so the two ends of the ranking now
    // differ.
    EXPECT_EQ(b.Post("GetLowestScores", asteroids).body, "\"Ann;300\"");
    EXPECT_EQ(b.Post("GetPlayerScores", credits).body, "\"Ann;70\"");
    EXPECT_EQ(b.Post("GetZorbitScores", zorbit).body, "\"Ann;2\"");

    // A new player shows in the player lists of both at once.
    std::string bob = Register(b, "Bob", "pw", "bob@example.org");
    ASSERT_EQ(b.Post("UpdatePlayer", SessionBody("Bob", bob, ",\"Credits\":90")).status, 200);
    // The list runs from the highest down, with names and values in turn, all parted by
    // semicolons.
    EXPECT_EQ(a.Post("GetPlayerScores", credits).body, "\"Bob;90;Ann;70\"");

    // Every read after an acknowledged score shows it, while readers on both keep reading.
    std::atomic<bool> stop{false};
    // Keeps both instances reading lists while scores change, so that a list read before a write
    // but kept after it would show up below as an old value.
    std::thread readers([&] {
        auto ca = a.NewClient(), cb = b.NewClient();
        while (!stop) {
            Post(*ca, "GetHighestScores", asteroids);
            Post(*cb, "GetHighestScores", asteroids);
        }
    });
    // The values run from 501 to 540, each above all before it, so the newest score must be the
    // top entry at once.
    for (int i = 1; i <= 40; ++i) {
        std::string value = std::to_string(500 + i);
        ASSERT_EQ(score(value), 200);
        EXPECT_EQ(b.Post("GetHighestScores", asteroids).body, "\"Ann;" + value + "\"");
    }
    stop = true;
    readers.join();
}

TEST_F(TwoInstances, MailAndResetLimitsAreShared) {
    std::string send = R"({"email":"ann@example.org","subject":"Hi","body":"text"})";
    // Three go through a and two through b, which uses up the shared limit of five; the sixth is
    // refused wherever it arrives. Separate counts would still have let both send.
    for (int i = 0; i < 5; ++i) EXPECT_EQ((i % 2 ? b : a).Post("SendMail", send).status, 200);
    EXPECT_EQ(a.Post("SendMail", send).status, 429);
    EXPECT_EQ(b.Post("SendMail", send).status, 429);

    Register(a, "Ann", "pw", "ann@example.org");
    std::string reset = R"({"RegisteredTo":"ann@example.org"})";
    // Resets have a limit of their own, three here: they pass although the same address has just
    // run out of mails. The fourth is refused by b, which handled only one of them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((i % 2 ? b : a).Post("ResetDidirediPassword", reset).status, 200);
    EXPECT_EQ(b.Post("ResetDidirediPassword", reset).status, 429);
}

TEST_F(TwoInstances, HealthAnswersWhileTheDatabaseDoes) {
    auto res = a.client->Get("/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "ok\n");
    EXPECT_TRUE(a.web->Store().SharedByInstances());
}

// Polls for a condition another process brings about; the deadline is only a safety net.
template <class F>
bool Eventually(F&& condition) {
    // Uses the steady clock, so a change of the system time cannot shorten or stretch the wait.
    // The condition is tested before the deadline, and a timeout returns false for the caller to
    // assert.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST_F(TwoInstances, StoppingLetsAnAnswerUnderWayFinish) {
    std::string token = Register(a, "Ann", "pw", "ann@example.org");
    // Hold the player's row, so that an update waits inside the service.
    PGconn* holder = PQconnectdb(dbUrl.c_str());
    // The row lock lasts as long as this transaction, so nothing releases it before the COMMIT
    // further down.
    PQclear(PQexec(holder, "BEGIN"));
    PQclear(PQexec(holder, "SELECT 1 FROM players WHERE name = 'Ann' FOR UPDATE"));
    // Written by the request thread and read here only after that thread is joined.
    Reply update;
    std::thread request([&] {
        auto c = a.NewClient();
        update = Post(*c, "UpdatePlayer", SessionBody("Ann", token, ",\"Credits\":42"));
    });
    // Gives the number in the first row, or -1 if the query returned none, which no caller takes
    // for a match.
    auto count = [&](const char* sql) {
        PGresult* r = PQexec(holder, sql);
        int n = PQntuples(r) ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
        PQclear(r);
        return n;
    };
    // One connection to this database waiting on a lock means the update has reached the held row.
    // Stopping earlier might come before the request had even arrived.
    ASSERT_TRUE(Eventually([&] {
        return count(
                   "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                   "datname = current_database()") == 1;
    }));
    // Needs its own thread: Stop waits for the running update, which waits for the COMMIT made
    // below, so calling it here would block for good.
    std::thread stopper([&] { a.web->Stop(); });
    // Once the listener is closed the stop is under way; then let the update through.
    ASSERT_TRUE(Eventually([&] {
        // A fresh client per try forces a new connection, which fails once the listener is closed.
        // The certificate does not matter, as only the presence of an answer is asked for.
        httplib::SSLClient probe("127.0.0.1", a.port);
        probe.enable_server_certificate_verification(false);
        probe.set_connection_timeout(1);
        return !probe.Get("/health");
    }));
    PQclear(PQexec(holder, "COMMIT"));
    request.join();
    stopper.join();
    PQfinish(holder);
    EXPECT_EQ(update.status, 200);
    // Asked through b because a has stopped; the value must have been stored, not just
    // acknowledged.
    Reply seen = b.Post("GetPlayer", SessionBody("Ann", token));
    EXPECT_EQ(service::JsonObject::Parse(seen.body).OptionalInt("Credits"), 42);
}

TEST(ServiceProgramOnPostgres, MigratesOnlyWhenAskedAndKeepsAcknowledgedWritesWhenKilled) {
    PG_DATABASE_OR_SKIP(url);
    // Writes to the killed process's connections must fail, not end this program.
    std::signal(SIGPIPE, SIG_IGN);
    testing_support::TempDir temp;
    // The database address comes through the environment here, while the later runs pass it as an
    // argument, so both ways are used.
    auto migrate = testing_support::RunProgram(
        VANTOR_SERVICE_EXE, {"--data-dir", (temp.Path() / "m").string(), "--migrate-only"},
        {{"VANTOR_DATABASE_URL", url}});
    ASSERT_EQ(migrate.ExitCode, 0) << migrate.Err;
    // Opens the database directly to show that the program run has brought the schema up to the
    // latest version.
    EXPECT_EQ(service::PgStorage(url, 1).SchemaVersion(),
              service::PgStorage::LatestSchemaVersion());
    // The host cannot be reached, so the program must fail with status 1, and its error output
    // must not repeat the password from the address.
    auto bad = testing_support::RunProgram(
        VANTOR_SERVICE_EXE, {"--data-dir", (temp.Path() / "m").string(), "--migrate-only",
                             "--database", "postgresql://ann:s3cret@/nodb?host=/nonexistent"});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_EQ(bad.Err.find("s3cret"), std::string::npos) << bad.Err;

    // Starts the real program as a separate process, so that it can be killed without ending the
    // test.
    engine::net::EmbeddedService::Options o;
    o.Executable = VANTOR_SERVICE_EXE;
    o.DataDir = temp.Path() / "data";
    o.ExtraArguments = {"--database", url};
    auto s = engine::net::EmbeddedService::Start(o);
    // The log has to name a PostgreSQL address, which proves that the argument took effect.
    EXPECT_NE(testing_support::ReadBytes(s->LogFile()).find("database postgresql://"),
              std::string::npos);
    auto c = Client(s->Port(), s->CaFile());
    auto health = c->Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    Reply reg = Post(*c, "InsertDidiredi", PlayerBody("Ann", "pw", "ann@example.org"));
    ASSERT_EQ(reg.status, 200);
    std::string token =
        service::JsonObject::Parse(reg.body).OptionalString("SessionToken").value_or("");

    // Writers keep going while the process is killed; every write it acknowledged must be there.
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> acknowledged;
    // Hands out distinct numbers to the three writers, so no two of them write the same statistic.
    std::atomic<int> next{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&] {
            auto wc = Client(s->Port(), s->CaFile());
            wc->set_connection_timeout(5);
            for (;;) {
                int i = next++;
                // An upper bound, so that the writers end even if the service keeps answering.
                if (i > 5000) return;
                // Number 7, for example, stores score "7" under statistic "s7". With one statistic
                // per write, a lost one cannot hide behind another.
                Reply r = Post(*wc, "InsertHighscore",
                               SessionBody("Ann", token,
                                           ",\"Statistic\":\"s" + std::to_string(i) +
                                               "\",\"Score\":\"" + std::to_string(i) + "\""));
                // An unanswered write may or may not have been stored, so it is left out of the
                // list; only a received reply is a promise to check.
                if (r.status == 0) return;  // gone
                EXPECT_EQ(r.status, 200);
                std::lock_guard lock(m);
                acknowledged.push_back(i);
                cv.notify_all();
            }
        });
    {
        std::unique_lock lock(m);
        // Lets at least forty writes through, so that the kill falls into steady traffic. After a
        // timeout the test goes on, and the size check below reports it.
        cv.wait_for(lock, std::chrono::seconds(60), [&] { return acknowledged.size() >= 40; });
    }
    // Comes after the lock is released, as the writers need the mutex to note their last replies
    // before they can end.
    s->Kill();
    for (auto& t : writers) t.join();
    ASSERT_GE(acknowledged.size(), 40u);
    // Reads straight from the database, since the service is gone; with the writers joined, the
    // list needs no lock any more.
    service::PgStorage check(url, 2);
    for (int i : acknowledged) {
        auto list = check.RankHighScores("s" + std::to_string(i), true, 1);
        ASSERT_EQ(list.size(), 1u) << "acknowledged write " << i << " lost";
        EXPECT_EQ(list[0].Score, std::to_string(i));
    }
}

}  // namespace
