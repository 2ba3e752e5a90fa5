// The look-ups against servers on this machine: an FTP server run by the test (pyftpdlib), a
// silent listener, and pages from the loopback HTTPS test server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "Harness.h"
#include "Sockets.h"
#include "TestServer.h"
#include "engine/store/Settings.h"
#include "storage/IOController.h"

namespace fs = std::filesystem;

namespace {

// An anonymous read-only FTP server on loopback serving `root`; it prints its port when ready.
class FtpServer {
public:
    // Blocks until the child prints its port or its end of the pipe closes. Without Python or
    // pyftpdlib the child exits without printing, the read fails and Port() stays 0, which the
    // test takes as a reason to skip.
    explicit FtpServer(const fs::path& root) {
        int out[2];
        if (pipe(out) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const char* script =
                "import sys, logging\n"
                "from pyftpdlib.authorizers import DummyAuthorizer\n"
                "from pyftpdlib.handlers import FTPHandler\n"
                "from pyftpdlib.servers import FTPServer\n"
                "logging.disable(logging.CRITICAL)\n"
                "a = DummyAuthorizer(); a.add_anonymous(sys.argv[1])\n"
                "FTPHandler.authorizer = a\n"
                "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
                "print(s.address[1], flush=True)\n"
                "s.serve_forever()\n";
            // With -c, the script's sys.argv[0] is "-c", so root arrives as sys.argv[1].
            execl("/usr/bin/python3", "python3", "-c", script, root.c_str(), nullptr);
            // Reached when exec fails. _exit leaves out the exit handlers and stdio buffers copied
            // from the test process, which a plain exit would run and flush a second time.
            _exit(127);
        }
        // The parent has to give up its copy of the write end; otherwise the read below would
        // never see end of file when the child dies without printing a port.
        close(out[1]);
        if (FILE* f = fdopen(out[0], "r")) {
            if (std::fscanf(f, "%d", &_port) != 1) _port = 0;
            std::fclose(f);
        }
    }
    ~FtpServer() {
        // After a failed pipe or fork _pid is -1, and kill(-1) would signal every process this
        // user may signal. The wait reaps the child, so the server is gone before the folder it
        // serves is removed.
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    int Port() const { return _port; }

private:
    pid_t _pid = -1;
    int _port = 0;
};

// Accepts connections into its backlog and never says a word.
class SilentListener {
public:
    SilentListener() { _fd = testing_support::ListenOnLoopback(8, _port); }
    ~SilentListener() { close(_fd); }
    int Port() const { return _port; }

private:
    int _fd = -1;
    int _port = 0;
};

class LookupsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Settings and limits are shared by the whole process. They are saved after the base setup
        // and put back in TearDown, so one test's servers and short timeouts don't leak into the
        // next.
        _saved = engine::Settings::Current();
        _limits = IOController::LookupLimits;
        IOController::Online = true;
    }
    void TearDown() override {
        engine::Settings::Set(_saved);
        IOController::LookupLimits = _limits;
        EngineTest::TearDown();
    }
    // Changes one setting and writes the others back as they were, so several calls in a test add
    // up.
    void Use(std::string engine::SettingsValues::*member, const std::string& value) {
        auto v = engine::Settings::Current();
        v.*member = value;
        engine::Settings::Set(v);
    }

private:
    engine::SettingsValues _saved;
    engine::net::FetchLimits _limits;
};

TEST_F(LookupsTest, ScriptFileLinesFromTheFtpServer) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3";
    // Declared before the server, so it is destroyed after it and the folder outlives the process
    // serving it.
    testing_support::TempDir root;
    fs::create_directories(root.Path() / "Player");
    FtpServer ftp(root.Path());
    if (ftp.Port() == 0) GTEST_SKIP() << "pyftpdlib is not installed";
    Use(&engine::SettingsValues::FtpServer, "ftp://127.0.0.1:" + std::to_string(ftp.Port()));

    // No file yet: none.
    EXPECT_FALSE(IOController::OpenScriptFileFromFTP());

    // Opening the stream creates the empty file, and the temporary closes it at the end of the
    // statement, before the download starts.
    std::ofstream(root.Path() / "Player/script.txt", std::ios::binary).flush();
    auto empty = IOController::OpenScriptFileFromFTP();
    ASSERT_TRUE(empty) << "an empty file is no failure";
    EXPECT_TRUE(empty->empty());

    // Both "\r\n" and "\n" end a line, the blank line is kept, and the last line counts without a
    // break: four lines in all.
    std::ofstream(root.Path() / "Player/script.txt", std::ios::binary)
        << "first line\r\n\r\nthird\nlast";
    EXPECT_EQ(IOController::OpenScriptFileFromFTP(),
              (std::vector<std::string>{"first line", "", "third", "last"}));
}

TEST_F(LookupsTest, ASilentOrMissingScriptServerGivesNoneWithinTheLimit) {
    EXPECT_FALSE(IOController::OpenScriptFileFromFTP()) << "no server configured";

    SilentListener silent;
    // Short limits keep the test quick; TearDown restores the usual ones.
    IOController::LookupLimits.ConnectTimeoutMs = 500;
    IOController::LookupLimits.StallSeconds = 1;
    Use(&engine::SettingsValues::FtpServer, "ftp://127.0.0.1:" + std::to_string(silent.Port()));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(IOController::OpenScriptFileFromFTP());
    // A safety bound far above the limit: the download must not wait on the server forever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(LookupsTest, PublicAddressIsThePieceBeforeTheLastBodyEnd) {
    EXPECT_FALSE(IOController::GetPublicIP()) << "no page configured";
    // SetUp set this to true, so the failed look-up itself cleared it.
    EXPECT_FALSE(IOController::Online);

    testing_support::TestServer server;
    server.UseAsService();
    Use(&engine::SettingsValues::AddressEchoUrl, server.BaseUrl() + "/echo");
    struct Case {
        const char* page;
        std::optional<std::string> address;
    };
    // The second page has no body end. In the third the address follows the body end, so the piece
    // before it is empty. Both give none, as does a page with no address.
    for (const Case& c : {
             Case{"<html><body>Current IP Address: 203.0.113.9</body></html>", "203.0.113.9"},
             Case{"<html><body>Current IP Address: 203.0.113.9</html>", std::nullopt},
             Case{"</body> Address: 203.0.113.9", std::nullopt},
             Case{"<html><body>no address here</body></html>", std::nullopt},
         }) {
        // Set again for each page, because a failed look-up leaves it false and would hide what
        // the next one does.
        IOController::Online = true;
        server.ScriptDefault({200, c.page});
        EXPECT_EQ(IOController::GetPublicIP(), c.address) << c.page;
        EXPECT_EQ(IOController::Online, c.address.has_value()) << c.page;
    }
    IOController::Online = true;
    // This page has an address before its body end, so the status alone must make the look-up
    // fail.
    server.ScriptDefault({500, "<body>Address: 1.2.3.4</body>"});
    EXPECT_FALSE(IOController::GetPublicIP());
    EXPECT_FALSE(IOController::Online);
}

TEST_F(LookupsTest, CoordinatesFromTheFirstLocation) {
    EXPECT_EQ(IOController::FindCoordinates("Oslo", "Norway"), (std::array<double, 2>{0, 0}));

    testing_support::TestServer server;
    server.UseAsService();
    Use(&engine::SettingsValues::GeocodingUrl, server.BaseUrl());
    struct Case {
        const char* answer;
        std::array<double, 2> expected;
    };
    const char* indented =
        "<GeocodeResponse>\n <result>\n  <geometry>\n   <location>\n    <lat>59.9138688</lat>\n"
        "    <lng>10.7522454</lng>\n   </location>\n  </geometry>\n </result>\n"
        "</GeocodeResponse>\n";
    // The first location wins when there are several. An unreadable latitude zeroes both values:
    // "12,5" with longitude 3 gives {0, 0}. An unreadable or cut-off longitude zeroes only itself
    // and keeps the latitude, giving {12.5, 0}.
    for (const Case& c : {
             Case{indented, {59.9138688, 10.7522454}},
             Case{"<r><location><lat>-33.5</lat><lng>151.25</lng></location>"
                  "<location><lat>1</lat><lng>2</lng></location></r>",
                  {-33.5, 151.25}},
             Case{"<r><status>ZERO_RESULTS</status></r>", {0, 0}},
             Case{"<r><location><lat>12,5</lat><lng>3</lng></location></r>", {0, 0}},
             Case{"<r><location><lat>12.5</lat><lng>x</lng></location></r>", {12.5, 0}},
             Case{"<r><location><lat>12.5</lat><lng>3", {12.5, 0}},
         }) {
        server.ScriptDefault({200, c.answer});
        EXPECT_EQ(IOController::FindCoordinates("São Paulo", "Brazil"), c.expected) << c.answer;
    }
    auto received = server.Received();
    // Stops the test here if nothing arrived, since back() on an empty list is undefined.
    ASSERT_FALSE(received.empty());
    // The setting holds just the server's base address, so the look-up adds this path itself.
    EXPECT_EQ(received.back().Path, "/maps/api/geocode/xml");

    // The same document gave coordinates with status 200, so here the status must be what turns
    // the result to zeros.
    server.ScriptDefault({404, indented});
    EXPECT_EQ(IOController::FindCoordinates("Oslo", "Norway"), (std::array<double, 2>{0, 0}));
}

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
    // Encoding works on UTF-8 bytes, so ã becomes the two escapes %C3%A3. A space becomes %20, not
    // a plus sign, and & and = are escaped so that a place name can't split a query into extra
    // parameters.
    EXPECT_EQ(engine::net::PercentEncode("São Paulo&x=1,~._-"), "S%C3%A3o%20Paulo%26x%3D1%2C~._-");
}

}  // namespace
