// The outbox through an SMTP relay on loopback, and the storage's schema versions.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <thread>

#include "Files.h"
#include "ServiceFixture.h"
#include "service/Mailer.h"
#include "service/SqliteStorage.h"

using namespace service_tests;

namespace {

// Just enough of SMTP to take messages: greets, says yes to everything, keeps what it got.
class FakeSmtp {
public:
    struct Message {
        std::string from, to, data;
    };

    // The port in the zeroed address stays 0, so the kernel picks a free one and getsockname reads
    // it back. Port() is therefore valid as soon as the constructor returns, and a client that
    // connects before the thread reaches accept waits in the listen backlog.
    FakeSmtp() {
        _listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&a), &len);
        _port = ntohs(a.sin_port);
        ::listen(_listen, 4);
        // Started last, and in the body rather than an initializer: the thread uses the listening
        // socket as well as the mutex, condition variable and message list, which are declared
        // after it.
        _thread = std::thread([this] { Serve(); });
    }
    // Shutting the socket down wakes the accept that Serve is blocked in; it fails and the loop
    // returns. The join also waits for a session in progress, which ends only when its client
    // quits or disconnects.
    ~FakeSmtp() {
        ::shutdown(_listen, SHUT_RDWR);
        ::close(_listen);
        _thread.join();
    }
    int Port() const { return _port; }
    // The count runs from the relay's start, not from the last call, so a test waits for 1, then
    // 2. After 20 seconds without enough messages it returns false.
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(_m);
        return _cv.wait_for(lock, std::chrono::seconds(20),
                            [&] { return _messages.size() >= count; });
    }
    // Returns a copy, since the serving thread may append, and so move the vector's elements,
    // while a test reads them.
    std::vector<Message> Messages() {
        std::lock_guard lock(_m);
        return _messages;
    }

private:
    // One connection at a time: the next client waits in the backlog until this session ends, so
    // messages are listed in the order they were completed.
    void Serve() {
        while (true) {
            int c = ::accept(_listen, nullptr, nullptr);
            if (c < 0) return;
            Session(c);
            ::close(c);
        }
    }
    void Session(int c) {
        // The negation turns the result of write into a used value, because GCC warns about an
        // ignored result even behind a plain void cast.
        auto say = [c](const std::string& s) { (void)!::write(c, s.data(), s.size()); };
        say("220 fake ESMTP\r\n");
        std::string buffer;
        // Lives as long as the connection: a later MAIL or RCPT overwrites its field, so of
        // several recipients the last one is kept.
        Message m;
        bool inData = false;
        char chunk[4096];
        while (true) {
            ssize_t n = ::read(c, chunk, sizeof chunk);
            if (n <= 0) return;
            // TCP keeps no line boundaries: one read may bring half a command or several. Bytes
            // collect here, and the inner loop takes out whole commands or messages until what is
            // left is incomplete.
            buffer.append(chunk, std::size_t(n));
            while (true) {
                if (inData) {
                    // The message ends at a dot alone on its line. For "hi\r\n.\r\n" the match is
                    // at 2: four bytes, "hi\r\n", are kept and all seven are dropped from the
                    // buffer, leaving any command that follows.
                    auto end = buffer.find("\r\n.\r\n");
                    if (end == std::string::npos) break;
                    m.data = buffer.substr(0, end + 2);
                    buffer.erase(0, end + 5);
                    inData = false;
                    {
                        // The message is stored before the 250 goes out, so a client that has its
                        // answer can count on the message being visible here. The lock is released
                        // before the waiters are woken.
                        std::lock_guard lock(_m);
                        _messages.push_back(m);
                    }
                    _cv.notify_all();
                    say("250 queued\r\n");
                    continue;
                }
                auto eol = buffer.find("\r\n");
                if (eol == std::string::npos) break;
                std::string line = buffer.substr(0, eol);
                buffer.erase(0, eol + 2);
                // A search from the end limited to position 0 tests for a prefix. The EHLO answer
                // lists no extensions, giving clients no cause to put parameters after the
                // address, where they would be kept as part of it. DATA only flips the mode, so
                // message bytes already buffered are handled by the next turn of the same loop.
                if (line.rfind("EHLO", 0) == 0 || line.rfind("HELO", 0) == 0)
                    say("250 fake\r\n");
                else if (line.rfind("MAIL FROM:", 0) == 0)
                    m.from = line.substr(10), say("250 ok\r\n");
                else if (line.rfind("RCPT TO:", 0) == 0)
                    m.to = line.substr(8), say("250 ok\r\n");
                else if (line == "DATA")
                    inData = true, say("354 go on\r\n");
                else if (line == "QUIT")
                    return say("221 bye\r\n");
                else
                    say("250 ok\r\n");
            }
        }
    }

    int _listen = -1;
    int _port = 0;
    std::thread _thread;
    // Guards the message list, which the serving thread fills and the test's thread reads.
    std::mutex _m;
    std::condition_variable _cv;
    std::vector<Message> _messages;
};

class RelayTest : public ServiceTest {
protected:
    // The relay has to be running before the configuration is complete, because its port is known
    // only once it is bound.
    void Configure(service::ServiceConfig& c) override {
        smtp = std::make_unique<FakeSmtp>();
        c.SmtpUrl = "smtp://127.0.0.1:" + std::to_string(smtp->Port());
        c.FeedbackAddress = "feedback@vantor.example";
        c.MailFrom = "service@vantor.example";
    }
    // The base is torn down while the relay still listens; the relay's destructor would otherwise
    // wait on a session that the service holds open.
    void TearDown() override {
        ServiceTest::TearDown();
        smtp.reset();
    }
    // The temporary password of the relay's `index`th message (the indented line).
    std::string RelayedTemporaryPassword(std::size_t index) {
        // Message 0 needs a count of 1. On a timeout, or without an indented line, the result is
        // empty, which callers must check before searching for it.
        if (!smtp->WaitFor(index + 1)) return {};
        std::string data = smtp->Messages()[index].data;
        auto at = data.find("\r\n    ");
        // The match is six bytes long, the CRLF and four spaces, and the password is the twelve
        // characters after it.
        return at == std::string::npos ? std::string() : data.substr(at + 6, 12);
    }
    int Reset(const std::string& address) {
        return Post("ResetDidirediPassword",
                    "{\"RegisteredTo\":" + Q(address) + ",\"Version\":\"0.9.42\"}")
            .status;
    }
    // Whether `text` appears anywhere in the database's files (journal and all).
    bool InDatabaseFiles(const std::string& text) {
        // Searches raw bytes instead of querying, so it also sees text left behind in deleted
        // rows. The name prefix takes in the "-wal" and "-shm" files beside the database.
        for (const auto& entry : std::filesystem::directory_iterator(config.DataDir))
            if (entry.path().filename().string().rfind("vantor.db", 0) == 0 &&
                testing_support::ReadBytes(entry.path()).find(text) != std::string::npos)
                return true;
        return false;
    }
    std::unique_ptr<FakeSmtp> smtp;
};

TEST_F(RelayTest, FeedbackAndResetMailsAreRelayedAndTheTemporaryPasswordIsNotKept) {
    // In the raw literal, \n reaches the service as a JSON escape, so the decoded body has a line
    // holding a single dot.
    ASSERT_EQ(Post("SendMail",
                   R"({"email":"player@example.org","subject":"Hi","body":"Nice game\n.\nReally"})")
                  .status,
              200);
    ASSERT_TRUE(smtp->WaitFor(1));
    auto m = smtp->Messages()[0];
    EXPECT_EQ(m.to, "<feedback@vantor.example>");
    EXPECT_EQ(m.from, "<service@vantor.example>");
    EXPECT_NE(m.data.find("\r\nReply-To: player@example.org\r\n"), std::string::npos) << m.data;
    EXPECT_NE(m.data.find("Subject: [Vantor feedback] Hi\r\n"), std::string::npos);
    // A lone dot in the text must not end the message early.
    EXPECT_NE(m.data.find("Nice game\r\n..\r\nReally"), std::string::npos) << m.data;

    Register("Ann", "pw", "ann@example.org");
    ASSERT_EQ(
        Post("ResetDidirediPassword", R"({"RegisteredTo":"ann@example.org","Version":"0.9.42"})")
            .status,
        200);
    ASSERT_TRUE(smtp->WaitFor(2));
    m = smtp->Messages()[1];
    EXPECT_EQ(m.to, "<ann@example.org>");
    auto at = m.data.find("\r\n    ");
    ASSERT_NE(at, std::string::npos);
    std::string temp = m.data.substr(at + 6, 12);
    // Once relayed, the outbox keeps no copy of a temporary password.
    bool sent = false;
    // The relay counts a message before the service has read its 250, so the row may be marked as
    // sent a little later. This polls for up to 10 seconds (500 times 20 ms).
    for (int i = 0; i < 500 && !sent; ++i) {
        sent = Query("SELECT count(*) FROM outbox WHERE sent_at IS NULL")[0][0] == "0";
        if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(sent);
    // The row itself stays in the outbox; its body is blanked.
    EXPECT_EQ(Query("SELECT body FROM outbox WHERE sensitive = 1")[0][0], "");
    // Nor did it ever reach the file, journal included.
    EXPECT_FALSE(InDatabaseFiles(temp));
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", temp)).status, 201);
}

TEST_F(RelayTest, PasswordResetMailsATemporaryPasswordThatWorksOnce) {
    Register("Ann", "old-pw", "ann@example.org");
    // Malformed addresses get 400, and a well-formed but unknown one 404. The registered address
    // matches in any case, and the mail goes to its registered spelling.
    EXPECT_EQ(Reset("not-an-address"), 400);
    EXPECT_EQ(Reset("x@example.org' OR '1'='1"), 400);
    EXPECT_EQ(Reset("nobody@example.org"), 404);
    EXPECT_EQ(Reset("ANN@example.org"), 200);
    std::string temp = RelayedTemporaryPassword(0);
    // Must stop the test here: an empty password would be "found" in every log line below.
    ASSERT_EQ(temp.size(), 12u);
    EXPECT_EQ(smtp->Messages()[0].to, "<ann@example.org>");
    for (const auto& line : LogLines()) EXPECT_EQ(line.find(temp), std::string::npos) << line;

    // A login with the temporary password answers 201, where an ordinary one answers 200. It is
    // used up by this, so the same password gets 404 afterwards.
    Reply r = Post("ValidatePlayer", PlayerBody("Ann", temp));
    EXPECT_EQ(r.status, 201);
    std::string token = Unquote(r.body);
    EXPECT_EQ(Post("GetPlayer", SessionBody("Ann", token)).status, 200);
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", temp)).status, 404);
    // The old password still works until a new one is chosen.
    token = Login("Ann", "old-pw");
    EXPECT_EQ(Post("UpdatePlayerPassword", PlayerBody("Ann", "new-pw", "", token)).status, 200);
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "old-pw")).status, 404);
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "new-pw")).status, 200);
    EXPECT_FALSE(InDatabaseFiles(temp));
}

TEST_F(RelayTest, TemporaryPasswordExpires) {
    Register("Ann", "pw", "ann@example.org");
    ASSERT_EQ(Reset("ann@example.org"), 200);
    std::string temp = RelayedTemporaryPassword(0);
    ASSERT_EQ(temp.size(), 12u);
    // Moves the test's clock one second past 24 hours instead of waiting. The lapsed password then
    // gets the same 404 as a wrong one.
    now += 24 * 3600 + 1;
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", temp)).status, 404);
}

// The service's log lines, written from its mail thread and read from the test's.
class LockedLog : public engine::LogSink {
public:
    // Registers itself for exactly its own lifetime, so it must outlive nothing but the test that
    // owns it.
    LockedLog() { engine::Log::AddSink(this); }
    ~LockedLog() override { engine::Log::RemoveSink(this); }
    void Write(const engine::LogEntry& entry) override {
        std::lock_guard lock(_m);
        _text += entry.text + "\n";
    }
    std::string Text() {
        std::lock_guard lock(_m);
        return _text;
    }

private:
    std::mutex _m;
    std::string _text;
};

// Without a relay the service can still deliver: to an mbox file only its user may read.
class MailboxTest : public ServiceTest {
protected:
    // A fixture member, so it is listening before SetUp starts the service and is removed only
    // after TearDown.
    LockedLog log;

    void Configure(service::ServiceConfig& c) override {
        c.Mailbox = temp->Path() / "mail" / "mailbox";
    }
    // Polls for up to 20 seconds and returns the whole mailbox, or nothing on a timeout. Mails
    // pile up in the one file, so the text must be one that only the awaited mail contains.
    std::string WaitForMailbox(const std::string& text) {
        for (int i = 0; i < 1000; ++i) {
            std::error_code ec;
            if (std::filesystem::exists(config.Mailbox, ec)) {
                std::string box = testing_support::ReadBytes(config.Mailbox);
                if (box.find(text) != std::string::npos) return box;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
};

TEST_F(MailboxTest, WithoutARelayResetMailGoesToAnOwnerOnlyMailboxNamedInTheLog) {
    Register("Ann", "pw", "ann@example.org");
    ASSERT_EQ(
        Post("ResetDidirediPassword", R"({"RegisteredTo":"ann@example.org","Version":"0.9.42"})")
            .status,
        200);
    std::string box = WaitForMailbox("\nTo: ann@example.org\n");
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.rfind("From vantor-service ", 0), 0u) << box;  // mbox: a "From " line first
    EXPECT_EQ(box.find('\r'), std::string::npos);                // LF line ends
    auto at = box.find("\n    ");
    ASSERT_NE(at, std::string::npos) << box;
    // Five bytes to skip here, not the relay's six, since the mailbox has bare LF line ends.
    std::string temp = box.substr(at + 5, 12);
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", temp)).status, 201);

    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(config.Mailbox).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(config.Mailbox.parent_path()).permissions() &
                  (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    // The log line may come after the mail is already in the file, hence a wait of its own.
    const std::string named = "delivered to the mailbox " + config.Mailbox.string();
    for (int i = 0; i < 500 && log.Text().find(named) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(log.Text().find(named), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find(temp), std::string::npos);

    // A second mail is appended, a body line starting "From " quoted so it starts no message.
    ASSERT_EQ(Post("SendMail", R"({"email":"p@example.org","subject":"Hi","body":"From me\nbye"})")
                  .status,
              200);
    box = WaitForMailbox("\n>From me\nbye\n");
    ASSERT_FALSE(box.empty());
    EXPECT_NE(box.find("\n\nFrom vantor-service "), std::string::npos);
}

TEST(MailerMailbox, ALinkOrAFileOfOthersIsRefusedAndALooseFileIsMadeOwnerOnly) {
    testing_support::TempDir dir;
    namespace fs = std::filesystem;
    std::string error;
    fs::path target = dir.Path() / "elsewhere";
    testing_support::WriteBytes(target, "");
    fs::create_symlink(target, dir.Path() / "link");
    // The append must fail without following the link, so the target stays empty.
    EXPECT_FALSE(
        service::Mailer::AppendToMailbox(dir.Path() / "link", "To: a\r\n\r\nhi\r\n", 0, error));
    EXPECT_EQ(testing_support::ReadBytes(target), "");

    fs::path loose = dir.Path() / "loose";
    testing_support::WriteBytes(loose, "");
    fs::permissions(loose, fs::perms::all);
    ASSERT_TRUE(service::Mailer::AppendToMailbox(loose, "To: a\r\n\r\nhi\r\n", 0, error)) << error;
    EXPECT_EQ(fs::status(loose).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Time 0 gives the 1970 date in the "From " line. Each CRLF becomes LF, and a blank line is
    // added to close the message.
    EXPECT_EQ(testing_support::ReadBytes(loose),
              "From vantor-service Thu Jan  1 00:00:00 1970\nTo: a\n\nhi\n\n");
}

TEST(MailerSeal, ASealedBodyOpensOnlyHereAndOnlyUntilItLapses) {
    testing_support::TempDir temp;
    service::ServiceConfig config;
    service::SqliteStorage storage(temp.Path() / "vantor.db");
    // Both share one configuration and one storage, yet the second cannot open what the first
    // sealed: a sealed body is tied to the Mailer object that made it.
    service::Mailer mailer(config, storage), other(config, storage);
    std::string sealed = mailer.Seal("the secret", 1000);
    EXPECT_EQ(sealed.find("the secret"), std::string::npos);
    // The lapse time is exclusive: sealed until 1000, the body opens at 999 and no longer at 1000.
    EXPECT_EQ(mailer.Open(sealed, 999), "the secret");
    EXPECT_EQ(mailer.Open(sealed, 1000), std::nullopt);
    EXPECT_EQ(other.Open(sealed, 999), std::nullopt);
    std::string altered = sealed;
    // Picks a letter that differs from the one in place, so the text is changed whatever it held.
    altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_EQ(mailer.Open(altered, 999), std::nullopt);
    EXPECT_EQ(mailer.Open("the secret", 999), std::nullopt);
}

TEST(SqliteStorage, UpgradesAFileOfTheFirstVersion) {
    testing_support::TempDir temp;
    auto file = temp.Path() / "v1.db";
    {
        // The first schema with one session, as an older service left it.
        service::SqliteStorage s(file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The file was just created with the latest schema, so this takes it back by hand: old
        // tables with one row each, no sender column, and version 1, which makes the next open run
        // the upgrade.
        const char* back =
            "DROP TABLE sessions; CREATE TABLE sessions (player_id TEXT PRIMARY KEY, token_hash "
            "TEXT NOT NULL, "
            "created_at INTEGER NOT NULL); INSERT INTO sessions VALUES ('p1', 'h1', 42); "
            "DROP TABLE rate_events; CREATE TABLE failed_logins (name TEXT NOT NULL COLLATE "
            "NOCASE, at INTEGER NOT NULL); INSERT INTO failed_logins VALUES ('Ann', 40); "
            "ALTER TABLE outbox DROP COLUMN sender; "
            "UPDATE schema_version SET version = 1;";
        EXPECT_EQ(sqlite3_exec(db, back, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    service::SqliteStorage s(file);
    EXPECT_EQ(s.SchemaVersion(), service::SqliteStorage::LatestSchemaVersion());
    auto session = s.Session("p1");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->TokenHash, "h1");
    // The old table had no last-seen time; the upgraded session takes its creation time, 42.
    EXPECT_EQ(session->LastSeen, 42);
    // The failed login counts on under its lower-case name.
    EXPECT_FALSE(s.CountEvent("login", "ann", 45, 100, 1));
}

TEST(SqliteStorage, MigratesOnceAndKeepsDataAcrossOpens) {
    testing_support::TempDir temp;
    auto file = temp.Path() / "v.db";
    {
        service::SqliteStorage s(file);
        EXPECT_EQ(s.SchemaVersion(), service::SqliteStorage::LatestSchemaVersion());
        service::PlayerRow p;
        p.Id = "00000000-0000-4000-8000-000000000001";
        p.Name = "Ann";
        p.RegisteredTo = "ann@example.org";
        p.LastActionTime = "\"0001-01-01T00:00:00\"";
        p.CurrentEvent = "\"Launch\"";
        p.PasswordHash = "$argon2id$x";
        EXPECT_EQ(s.CreatePlayer(p, 1), service::CreatePlayerResult::Created);
    }
    // The second open finds the version already current and must leave the row alone. Names and
    // addresses are then found in any case, while an empty address matches nobody.
    service::SqliteStorage s(file);
    EXPECT_EQ(s.SchemaVersion(), service::SqliteStorage::LatestSchemaVersion());
    auto p = s.FindPlayerByName("ANN");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->RegisteredTo, "ann@example.org");
    EXPECT_TRUE(s.FindPlayerByEmail("Ann@Example.org"));
    EXPECT_FALSE(s.FindPlayerByEmail(""));
}

}  // namespace
