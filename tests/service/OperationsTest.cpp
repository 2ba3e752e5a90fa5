// The real executable as an operator runs it: readiness and the watchdog through a notify socket
// of our own (as systemd would listen), the certificate renewed by SIGHUP without dropping a
// connection, JSON log lines, and a backup taken under write load that restores every
// acknowledged write.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <simdjson.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "CertificateFiles.h"
#include "Harness.h"
#include "Program.h"
#include "engine/net/EmbeddedService.h"

namespace {

using engine::net::EmbeddedService;
using namespace std::chrono_literals;

// A file that can't be opened reads as an empty string, so a poll that searches the log before it
// exists just finds nothing and tries again.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls `done` for up to `seconds`, a safety net only.
template <class F>
bool Eventually(F done, double seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one that already holds returns true without a
    // sleep. The deadline is looked at only between calls and can't cut short a `done` that
    // blocks.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::unique_ptr<EmbeddedService> Start(const std::filesystem::path& dir,
                                       std::vector<std::string> args = {}) {
    EmbeddedService::Options o;
    o.Executable = VANTOR_SERVICE_EXE;
    o.DataDir = dir;
    o.ExtraArguments = std::move(args);
    return EmbeddedService::Start(o);
}

// Trusts only the given CA, so a successful request also proves which certificate the service
// presented. Nothing is connected until the first request; keep-alive then holds that connection
// for the next ones.
std::unique_ptr<httplib::SSLClient> Client(int port, const std::filesystem::path& ca) {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    c->set_ca_cert_path(ca.c_str());
    c->enable_server_certificate_verification(true);
    c->set_keep_alive(true);
    c->set_read_timeout(20);
    return c;
}

// The datagram socket a service manager listens on, named by NOTIFY_SOCKET.
class NotifySocket {
public:
    // The socket is bound before the constructor returns, so a service started afterwards finds it
    // there. The path has to fit sun_path, 108 bytes on Linux with its terminator.
    explicit NotifySocket(const std::filesystem::path& path) {
        _fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // 100,000 microseconds: recv gives up after 0.1 s so that the reader gets to look at
        // _stop. Without the timeout a silent socket would block it, and the join in the
        // destructor, for good.
        timeval tv{0, 100'000};
        setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        _reader = std::thread([this] {
            char buf[4096];
            while (!_stop) {
                // One recv takes one datagram, so each entry in _messages is one whole
                // notification. A timeout comes back as -1 and simply leads to another look at
                // _stop.
                ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
                if (n <= 0) continue;
                std::lock_guard lock(_m);
                _messages.emplace_back(buf, std::size_t(n));
            }
        });
    }
    // The order matters: the flag ends the loop, the join waits for it, and only then is the
    // descriptor closed, so the reader never calls recv on a number that may have been given to
    // another file.
    ~NotifySocket() {
        _stop = true;
        _reader.join();
        ::close(_fd);
    }
    // Returns a copy made under the lock, so callers can walk it while the reader goes on
    // appending.
    std::vector<std::string> Messages() {
        std::lock_guard lock(_m);
        return _messages;
    }
    // Counts the messages that contain the text, not its occurrences: a datagram of several lines
    // with READY=1 in it counts once. Messages are never cleared, so counts only grow over a test.
    int Count(const std::string& text) {
        int n = 0;
        for (const auto& m : Messages()) n += m.find(text) != std::string::npos;
        return n;
    }

private:
    int _fd = -1;
    std::atomic<bool> _stop{false};
    // Guards _messages, which the reader thread and the test share; _stop is atomic because it is
    // read outside the lock.
    std::mutex _m;
    std::vector<std::string> _messages;
    std::thread _reader;
};

TEST(ServiceOperations, TellsItsManagerWhenReadyPingsTheWatchdogAndSaysWhenItReloadsAndStops) {
    testing_support::TempDir temp;
    auto socketPath = temp.Path() / "notify";
    NotifySocket manager(socketPath);
    ::setenv("NOTIFY_SOCKET", socketPath.c_str(), 1);
    ::setenv("WATCHDOG_USEC", "300000", 1);
    // The variables have to be set before the service is spawned, and are removed straight after
    // so that services started by later tests don't inherit them.
    auto s = Start(temp.Path() / "data");
    ::unsetenv("NOTIFY_SOCKET");
    ::unsetenv("WATCHDOG_USEC");

    ASSERT_TRUE(Eventually([&] { return manager.Count("READY=1") == 1; }));
    // Ready means serving: the first message came once the port answered.
    EXPECT_EQ(manager.Messages().front().rfind("READY=1", 0), 0u);
    EXPECT_EQ(Client(s->Port(), s->CaFile())->Get("/health")->status, 200);
    // Three times a watchdog interval: about nine pings from the serving loops.
    std::this_thread::sleep_for(900ms);
    // The interval is 300,000 microseconds, 0.3 s, so a single ping per interval would give about
    // three in the 0.9 s slept. Asking for four demands a quicker pace, yet leaves a slow machine
    // room below nine.
    EXPECT_GE(manager.Count("WATCHDOG=1"), 4);

    ::kill(s->Pid(), SIGHUP);
    // The count includes the READY=1 of the start, so the end of the reload shows as a second one.
    // RELOADING=1 must have come by then, which is why it is checked without polling.
    ASSERT_TRUE(Eventually([&] { return manager.Count("READY=1") == 2; }));
    EXPECT_EQ(manager.Count("RELOADING=1"), 1);
    s->Stop();
    // Polled even though Stop has returned, since the reader thread may not have taken the last
    // datagram yet.
    EXPECT_TRUE(Eventually([&] { return manager.Count("STOPPING=1") == 1; }));
}

TEST(ServiceOperations, SighupRenewsTheCertificateWithoutDroppingConnectionsAndRefusesABadPair) {
    testing_support::TempDir temp;
    // Each call gives a certificate, its key and the CA to trust. Which of the two CAs a new
    // connection accepts later tells which pair is being served.
    auto old = testing_support::WriteLocalCertificates(temp.Path(), "old");
    auto renewed = testing_support::WriteLocalCertificates(temp.Path(), "new");
    // The service is given these two paths once; renewing means replacing the contents under the
    // same names.
    auto live = temp.Path() / "server.pem", liveKey = temp.Path() / "server-key.pem";
    std::filesystem::copy_file(old.cert, live);
    std::filesystem::copy_file(old.key, liveKey);
    auto s = Start(temp.Path() / "data", {"--cert", live.string(), "--key", liveKey.string()});
    auto held = Client(s->Port(), old.ca);
    // This request opens the connection that must outlive the reloads; without it `held` would
    // first connect after the renewal and fail against the old CA.
    ASSERT_EQ(held->Get("/health")->status, 200);

    std::filesystem::copy_file(renewed.cert, live,
                               std::filesystem::copy_options::overwrite_existing);
    // Both files are replaced before the signal: a reload between the two copies would meet a
    // certificate with another's key, the case refused further down.
    std::filesystem::copy_file(renewed.key, liveKey,
                               std::filesystem::copy_options::overwrite_existing);
    ::kill(s->Pid(), SIGHUP);
    // A signal is handled at some later moment, so the log line is what tells that new connections
    // will get the new pair.
    ASSERT_TRUE(Eventually(
        [&] { return ReadFile(s->LogFile()).find("certificate reloaded") != std::string::npos; }));
    // The connection made before goes on: a new one would meet a certificate it does not trust.
    auto again = held->Get("/health");
    ASSERT_TRUE(again) << httplib::to_string(again.error());
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(Client(s->Port(), renewed.ca)->Get("/health")->status, 200);
    // No answer at all is expected here: the handshake fails under the old CA, so the result is
    // empty rather than an HTTP status.
    EXPECT_FALSE(Client(s->Port(), old.ca)->Get("/health"));

    // A certificate with another's key: refused, said, and the renewed pair kept.
    std::filesystem::copy_file(old.cert, live, std::filesystem::copy_options::overwrite_existing);
    ::kill(s->Pid(), SIGHUP);
    ASSERT_TRUE(Eventually([&] {
        return ReadFile(s->LogFile()).find("the certificate in use is kept") != std::string::npos;
    }));
    EXPECT_EQ(Client(s->Port(), renewed.ca)->Get("/health")->status, 200);
    // The first connection has now lived through a successful reload and a refused one.
    auto held2 = held->Get("/health");
    EXPECT_TRUE(held2 && held2->status == 200);
}

TEST(ServiceOperations, JsonLogLinesCarryTheRequestIdOfTheAnswerAndNoSecret) {
    testing_support::TempDir temp;
    auto dir = temp.Path() / "data";
    std::filesystem::create_directories(dir);
    // Written before the start, so the service reads it as it comes up. One pass over 1024 KiB
    // keeps the password hash cheap for a test.
    std::ofstream(dir / "service.toml") << "[argon2]\nmemory_kib = 1024\niterations = 1\n";
    auto s = Start(dir, {"--log-format", "json"});
    auto c = Client(s->Port(), s->CaFile());
    auto r = c->Post(
        "/WebService/api/Master/InsertDidiredi",
        R"({"PlayerName":"Ann","Password":"hunter2-secret","RegisteredTo":"ann@example.org","Version":"0.9.42"})",
        "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    std::string id = r->get_header_value("X-Request-Id");
    ASSERT_FALSE(id.empty());
    // Stopped before the log is read, so that the request's line and the closing lines are in the
    // file.
    s->Stop();

    std::string log = ReadFile(s->LogFile());
    // Searched in the raw text, not in parsed fields, so a leak in any field of any line is found.
    // The fragments also catch a value that was cut short.
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_EQ(log.find("ann@"), std::string::npos);
    simdjson::dom::parser parser;
    int requests = 0, lines = 0;
    std::size_t start = 0;
    // Takes one line per newline found: "a\nb\n" gives "a" from 0 to 1, then "b" from 2 to 3, and
    // then the search fails and the loop ends.
    for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = log.substr(start, end - start);
        ++lines;
        // The element and the string views taken from it point into the parser's memory, which the
        // next parse reuses, so they are used only within this turn.
        simdjson::dom::element e;
        ASSERT_EQ(parser.parse(line).get(e), simdjson::SUCCESS) << line;
        std::string_view time, level, message;
        ASSERT_EQ(e["time"].get(time), simdjson::SUCCESS) << line;
        // The length of a UTC time with milliseconds, YYYY-MM-DDTHH:MM:SS.mmmZ: 10 for the date, 1
        // for the T, 12 for the time and 1 for the Z.
        EXPECT_EQ(time.size(), 24u) << line;
        ASSERT_EQ(e["level"].get(level), simdjson::SUCCESS) << line;
        ASSERT_EQ(e["message"].get(message), simdjson::SUCCESS) << line;
        if (message != "request") continue;
        ++requests;
        std::string_view function, requestId;
        int64_t status = 0;
        // Starts below zero so that a missing duration can't pass the check for at least 0.
        double ms = -1;
        EXPECT_EQ(e["function"].get(function), simdjson::SUCCESS);
        EXPECT_EQ(e["status"].get(status), simdjson::SUCCESS);
        EXPECT_EQ(e["duration_ms"].get(ms), simdjson::SUCCESS);
        EXPECT_EQ(e["request_id"].get(requestId), simdjson::SUCCESS);
        EXPECT_EQ(function, "InsertDidiredi");
        EXPECT_EQ(status, 200);
        EXPECT_GE(ms, 0);
        EXPECT_EQ(requestId, id);
    }
    EXPECT_EQ(requests, 1);
    EXPECT_GE(lines, 3);  // the start's lines and the stop's too
}

// How many players have this name, or -1 if the database can't be opened or queried. Expecting 0
// therefore proves the file was readable and the name absent. Opening read-only also keeps a
// missing file from being created.
int Count(const std::filesystem::path& db, const std::string& name) {
    sqlite3* h = nullptr;
    int n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM players WHERE name = ?1", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
        }
        // Finalizing comes before closing, because sqlite3_close refuses while a statement is
        // open. It accepts the null left by a failed prepare.
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}

TEST(ServiceOperations, ABackupUnderWriteLoadRestoresEveryAcknowledgedWrite) {
    testing_support::TempDir temp;
    auto dir = temp.Path() / "data";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "service.toml") << "[argon2]\nmemory_kib = 64\niterations = 1\n";
    auto s = Start(dir);

    // Writers register players without pause; each notes the names acknowledged.
    std::atomic<bool> stop{false};
    std::mutex m;
    // Names answered with 200, in the order noted; guarded by m until the writers are joined.
    std::vector<std::string> acknowledged;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            auto c = Client(s->Port(), s->CaFile());
            for (int i = 0; !stop; ++i) {
                // Writer and counter make each name unique, such as W2x17, so a stored write is
                // found exactly once.
                std::string name = "W" + std::to_string(w) + "x" + std::to_string(i);
                auto r = c->Post("/WebService/api/Master/InsertDidiredi",
                                 "{\"PlayerName\":\"" + name +
                                     "\",\"Password\":\"pw\",\"RegisteredTo\":\"" + name +
                                     "@example.org\",\"Version\":\"0.9.42\"}",
                                 "application/json");
                // A request without any answer is neither noted nor a failure: the write may or
                // may not have been stored, so nothing can be asked of it. The counter moves on
                // and the name isn't used again.
                if (r && r->status == 200) {
                    std::lock_guard lock(m);
                    acknowledged.push_back(name);
                } else if (r) {
                    ADD_FAILURE() << "status " << r->status;
                    return;
                }
            }
        });
    // A failed ASSERT returns from the test at once, and destroying a vector of running threads
    // would end the whole program. Declared after everything the writers use, this is destroyed
    // first and joins them; after the normal join further down there is nothing left to join.
    struct Join {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~Join() {
            stop = true;
            for (auto& t : threads)
                if (t.joinable()) t.join();
        }
    } joinAtEnd{stop, writers};
    auto enough = [&](std::size_t n) {
        return Eventually([&] {
            std::lock_guard lock(m);
            return acknowledged.size() >= n;
        });
    };
    ASSERT_TRUE(enough(100));
    std::vector<std::string> beforeBackup;
    {
        std::lock_guard lock(m);
        // Copied before the backup starts, so each of these names must be in it. Names
        // acknowledged while it runs may fall on either side.
        beforeBackup = acknowledged;
    }
    auto backup = temp.Path() / "backup.db";
    auto run = testing_support::RunProgram(
        VANTOR_SERVICE_EXE, {"--data-dir", dir.string(), "--backup", backup.string()});
    std::size_t duringBackup;
    {
        std::lock_guard lock(m);
        duringBackup = acknowledged.size();
    }
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // If 100 names were noted before and 130 by its end, this waits for 180, so the last names
    // noted are surely later than the backup.
    EXPECT_TRUE(enough(duringBackup + 50));  // the writers never waited for it
    EXPECT_EQ(std::filesystem::status(backup).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A running service's folder is not restored into.
    auto refused = testing_support::RunProgram(
        VANTOR_SERVICE_EXE, {"--data-dir", dir.string(), "--restore", backup.string()});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("stop it first"), std::string::npos) << refused.Err;

    // Writers end before the service does, so none is cut off in the middle of a request; after
    // the joins the list is read without the lock.
    stop = true;
    for (auto& t : writers) t.join();
    s->Stop();
    std::size_t all = acknowledged.size();

    // A file that is not a backup of ours is refused, the data left as it was.
    auto junk = temp.Path() / "junk.db";
    std::ofstream(junk) << "not a database at all, though long enough to look like a header";
    auto bad = testing_support::RunProgram(
        VANTOR_SERVICE_EXE, {"--data-dir", dir.string(), "--restore", junk.string()});
    EXPECT_EQ(bad.ExitCode, 1);
    // The newest name is still in the live database, so the refused restore didn't touch it.
    EXPECT_EQ(Count(dir / "vantor.db", acknowledged.back()), 1);

    auto restored = testing_support::RunProgram(
        VANTOR_SERVICE_EXE, {"--data-dir", dir.string(), "--restore", backup.string()});
    ASSERT_EQ(restored.ExitCode, 0) << restored.Err;
    int missing = 0;
    // Anything but exactly one counts as missing, including the -1 of a database that can't be
    // read.
    for (const auto& name : beforeBackup) missing += Count(dir / "vantor.db", name) != 1;
    EXPECT_EQ(missing, 0) << "of " << beforeBackup.size() << " acknowledged before the backup";
    // The backup is one moment's copy: the later writes are in the kept copy, not in it.
    EXPECT_EQ(Count(dir / "vantor.db", acknowledged.back()), 0);
    // The database as it was before the restore, which must hold every acknowledged name, those
    // from after the backup too.
    auto kept = dir / "vantor.db.before-restore";
    int keptMissing = 0;
    for (const auto& name : acknowledged) keptMissing += Count(kept, name) != 1;
    EXPECT_EQ(keptMissing, 0) << "of " << all;

    // And the service runs on the restored data.
    auto again = Start(dir);
    // A correct password for a name from before the backup shows that the stored hash came through
    // as well, not just the row.
    auto r = Client(again->Port(), again->CaFile())
                 ->Post("/WebService/api/Master/ValidatePlayer",
                        "{\"PlayerName\":\"" + beforeBackup.front() +
                            "\",\"Password\":\"pw\",\"Version\":\"0.9.42\"}",
                        "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

}  // namespace
