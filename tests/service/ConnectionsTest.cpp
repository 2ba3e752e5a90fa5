// Hostile peers at the connection level: idle and trickling connections, over-long headers and
// impossible lengths. Other loopback addresses (127.0.0.2) stand for another client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ServiceFixture.h"

using namespace service_tests;

namespace {

constexpr const char* OTHER_ADDRESS = "127.0.0.2";

// Room for several hundred sockets in this process.
void RaiseDescriptorLimit() {
    // Only the soft limit moves, so no privilege is needed: 1024 with a hard limit of 1048576
    // becomes 4096, and with a hard limit of 2048 it becomes 2048. A soft limit of 4096 or more is
    // left as it is. A failure here goes unreported and shows later as a socket that does not
    // connect.
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max && r.rlim_cur < 4096) {
        r.rlim_cur = std::min<rlim_t>(r.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

// A TCP connection from `source` to the service; reads and writes give up after 20 s.
class Socket {
public:
    Socket(int port, const char* source) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so the kernel picks a free one for each socket and hundreds of them
        // can share one source address.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(std::uint16_t(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        timeval tv{20, 0};
        // Both timeouts are set before connecting because on Linux the send timeout also bounds
        // connect().
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // A failed bind skips the connect, so `connected` is never true for a connection from the
        // wrong address.
        connected = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    // Replaces the 20 s receive timeout of the constructor; the send timeout stays. It governs TLS
    // reads too, since OpenSSL reads from the same descriptor.
    void ReadTimeout(int seconds) const {
        timeval tv{seconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Whether the service closes the connection within 20 s (while this side sends nothing).
    bool ClosedByPeer() const {
        char c;
        // An orderly close reads as 0 and an abortive one as ECONNRESET, and both count. When the
        // receive timeout runs out, recv fails with EAGAIN and the answer is false.
        return ::recv(fd, &c, 1, 0) == 0 || errno == ECONNRESET;
    }

    // Public because Tls hands it to OpenSSL and the tests send on it directly. This object stays
    // the owner.
    int fd = -1;
    bool connected = false;
};

// TLS over a Socket, without checking the certificate (these tests are about what comes after).
class Tls {
public:
    Tls(int port, const char* source) : socket(port, source) {
        ctx = SSL_CTX_new(TLS_client_method());
        ssl = SSL_new(ctx);
        // SSL_set_fd does not take over the descriptor; closing it remains the work of `socket`.
        SSL_set_fd(ssl, socket.fd);
        open = socket.connected && SSL_connect(ssl) == 1;
    }
    // The members are destroyed after this body, so the TLS state goes first and the descriptor
    // closes last. No TLS shutdown is sent: the service sees a bare TCP close.
    ~Tls() {
        SSL_free(ssl);
        SSL_CTX_free(ctx);
    }
    bool Send(std::string_view data) {
        while (!data.empty()) {
            // The cap of 1 MiB a call keeps the length within int; the loop sends the rest.
            int n = SSL_write(ssl, data.data(), int(std::min<std::size_t>(data.size(), 1 << 20)));
            if (n <= 0) return false;
            data.remove_prefix(std::size_t(n));
        }
        return true;
    }
    // The status of the answer, 0 when none came (closed, or nothing within 20 s).
    int Status() {
        std::string head;
        char buf[4096];
        while (head.find("\r\n") == std::string::npos) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return 0;
            head.append(buf, std::size_t(n));
        }
        // In "HTTP/1.1 431 ..." the prefix takes 9 characters and the code stands at 9 to 11,
        // hence the minimum of 12. Whatever was read past the first line is dropped, so the body
        // can't be read afterwards.
        if (head.rfind("HTTP/1.1 ", 0) != 0 || head.size() < 12) return 0;
        return std::atoi(head.substr(9, 3).c_str());
    }
    // Whether the service ends the connection within `limit` while this side sends one byte
    // of `data` every quarter of a second.
    bool CutOffWhileTrickling(std::string_view data, std::chrono::seconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        std::size_t i = 0;
        while (std::chrono::steady_clock::now() < end) {
            // The index wraps, so `data` repeats for as long as needed and must not be empty. A
            // write can still succeed just after the peer has closed, which is why the read side
            // is watched as well.
            if (SSL_write(ssl, data.data() + i % data.size(), 1) <= 0) return true;
            ++i;
            pollfd p{socket.fd, POLLIN, 0};
            // The wait is both the pause between bytes and the watch for the end: poll also wakes
            // when the peer closes or resets.
            if (::poll(&p, 1, 250) > 0) {
                char c;
                if (SSL_read(ssl, &c, 1) <= 0) return true;
            }
        }
        return false;
    }

    Socket socket;
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    bool open = false;
};

// `headers` is pasted in as it stands, so each field must bring its own CRLF. The length is
// counted from the body: "{}" gives "Content-Length: 2".
std::string Request(const std::string& headers, const std::string& body = "") {
    return "POST /WebService/api/Master/GetHighestScores HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class HeldConnections : public ServiceTest {
protected:
    void Configure(service::ServiceConfig& c) override {
        // High enough that every held connection is really open, not refused at the door.
        c.Http.PerAddressConnections = 1000;
        c.Http.MaxConnections = 2000;
        // The test holds 600 sockets at once (300 + 150 + 150), and each takes a descriptor.
        RaiseDescriptorLimit();
    }
};

// Two seconds is far below the 20 s that a Socket waits and the 30 s allowed for trickling, so a
// limit that works is told apart from a test that merely gave up.
class TightLimits : public ServiceTest {
protected:
    void Configure(service::ServiceConfig& c) override {
        c.Http.HeaderSeconds = 2;
        c.Http.IdleSeconds = 2;
        c.Http.PerAddressConnections = 4;
    }
};

}  // namespace

TEST_F(HeldConnections, IdleAndSlowPeersOfOneAddressLeaveOthersAnswered) {
    // The vectors keep every peer open until the test ends; Socket can be neither copied nor
    // moved, hence the pointers.
    std::vector<std::unique_ptr<Socket>> idle;
    std::vector<std::unique_ptr<Socket>> slowHandshakes;
    std::vector<std::unique_ptr<Tls>> slowHeaders;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<Socket>(port, OTHER_ADDRESS));
        ASSERT_TRUE(idle.back()->connected);
    }
    for (int i = 0; i < 150; ++i) {
        // The first bytes of a TLS record, and no more.
        slowHandshakes.push_back(std::make_unique<Socket>(port, OTHER_ADDRESS));
        // A TLS record header is five bytes long, so after three the service does not yet know the
        // record's length and has to wait.
        ASSERT_EQ(::send(slowHandshakes.back()->fd, "\x16\x03\x01", 3, 0), 3);
    }
    for (int i = 0; i < 150; ++i) {
        // These handshakes must complete while 450 stalled peers are connected. The header then
        // lacks its closing blank line, so the request never becomes whole.
        slowHeaders.push_back(std::make_unique<Tls>(port, OTHER_ADDRESS));
        ASSERT_TRUE(slowHeaders.back()->open) << "handshake " << i;
        ASSERT_TRUE(slowHeaders.back()->Send(
            "POST /WebService/api/Master/GetHighestScores HTTP/1.1\r\nHost: x\r\n"));
    }

    // Another client is answered all the while; the fixture's client gives up after 30 s.
    auto probe = NewClient();
    probe->set_connection_timeout(30);
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        auto res = probe->Post(Path("GetHighestScores"), "{\"Statistic\":\"Asteroids\"}",
                               "application/json");
        ASSERT_TRUE(res) << "request " << i << ": " << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    // Recorded for the report and not asserted, so a slow machine does not fail the test. Of 20
    // sorted times, index 10 is the upper of the two middle ones.
    RecordProperty("probe_median_ms", std::to_string(ms[ms.size() / 2]));
}

TEST_F(TightLimits, AWholeHeaderHasADeadlineHoweverSteadilyItTrickles) {
    Tls slow(port, OTHER_ADDRESS);
    ASSERT_TRUE(slow.open);
    ASSERT_TRUE(slow.Send("POST /WebService/api/Master/GetHighestScores HTTP/1.1\r\n"));
    // With a byte every 250 ms the connection is never silent for the 2 s of IdleSeconds, so only
    // a deadline on the header as a whole can end it. The repeated field never yields the blank
    // line that would complete the header.
    EXPECT_TRUE(
        slow.CutOffWhileTrickling("X-Slow: aaaaaaaaaaaaaaaa\r\n", std::chrono::seconds(30)));
}

TEST_F(TightLimits, IdleConnectionsAreClosed) {
    Socket silent(port, OTHER_ADDRESS);
    ASSERT_TRUE(silent.connected);
    EXPECT_TRUE(silent.ClosedByPeer());
    // Kept alive after an answer, then idle.
    Tls kept(port, OTHER_ADDRESS);
    ASSERT_TRUE(kept.open);
    ASSERT_TRUE(kept.Send(Request("", "{\"Statistic\":\"Asteroids\"}")));
    // The answer has to be read first, or its bytes would reach the raw recv in ClosedByPeer ahead
    // of the close.
    EXPECT_EQ(kept.Status(), 200);
    EXPECT_TRUE(kept.socket.ClosedByPeer());
}

TEST_F(TightLimits, ConnectionsBeyondTheAddressLimitAreClosedWhileOthersAreServed) {
    std::vector<std::unique_ptr<Socket>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<Socket>(port, OTHER_ADDRESS));
        ASSERT_TRUE(held.back()->connected);
    }
    // Taken in order, so this one is the fifth from that address.
    Socket fifth(port, OTHER_ADDRESS);
    // The kernel completes the TCP handshake before the service accepts, so even a connection over
    // the limit connects; the refusal shows only as a close.
    ASSERT_TRUE(fifth.connected);
    EXPECT_TRUE(fifth.ClosedByPeer());
    EXPECT_EQ(Post("GetHighestScores", "{\"Statistic\":\"Asteroids\"}").status, 200);
}

TEST_F(ServiceTest, HeaderLimitsAndImpossibleLengthsAreRefusedAtOnce) {
    // 200 short fields come to 2090 bytes, so this case is about their number; the five long ones
    // below come to 40040 bytes, so that one is about size.
    std::string many;
    for (int i = 0; i < 200; ++i) many += "X-H" + std::to_string(i) + ": v\r\n";
    std::string large;
    for (int i = 0; i < 5; ++i)
        large += "X-L" + std::to_string(i) + ": " + std::string(8000, 'a') + "\r\n";
    // Request() would add a correct Content-Length, so the cases with a bad one build their header
    // from this.
    const std::string head = "POST /WebService/api/Master/GetHighestScores HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"200 fields", Request(many, "{}"), 431},
        {"40 kB of fields", Request(large, "{}"), 431},
        {"a negative length", head + "Content-Length: -1\r\n\r\n", 400},
        {"a length beyond 64 bits", head + "Content-Length: 100000000000000000000\r\n\r\n", 400},
        {"a length that is no number", head + "Content-Length: 12abc\r\n\r\n", 400},
        {"an ordinary request", Request("Version: 0.9.42\r\n", "{\"Statistic\":\"S\"}"), 200},
    };
    for (const auto& c : cases) {
        Tls tls(port, "127.0.0.1");
        ASSERT_TRUE(tls.open) << c.what;
        // Answered without waiting for a body that never comes: well within the 10 s a waiting
        // read would take.
        tls.socket.ReadTimeout(5);
        // The result is ignored because the service may answer and close before it has taken the
        // whole request; the status decides.
        tls.Send(c.request);
        EXPECT_EQ(tls.Status(), c.status) << c.what;
    }
    EXPECT_EQ(Post("GetHighestScores", "{\"Statistic\":\"S\"}").status, 200);
}

TEST(ServiceToml, ConnectionLimitsAreSettings) {
    testing_support::TempDir temp;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is read. The four values differ, so keys mixed up with each other would
    // show.
    std::ofstream(temp.Path() / "service.toml")
        << "[connections]\nper_address = 8\nmax = 100\nheader_seconds = 3\nidle_seconds = 1\n";
    service::ServiceConfig c;
    service::ApplyServiceToml(c, temp.Path() / "service.toml");
    EXPECT_EQ(c.Http.PerAddressConnections, 8);
    EXPECT_EQ(c.Http.MaxConnections, 100);
    EXPECT_EQ(c.Http.HeaderSeconds, 3);
    EXPECT_EQ(c.Http.IdleSeconds, 1);
}

TEST_F(ServiceTest, PathsAreReadAsBeforeDecodedAndWithoutTheQuery) {
    // %53 is "S", so the second path decodes to the real method name. A further segment is not
    // ignored, and a known path under another verb gives 404 too.
    const std::string body = "{\"Statistic\":\"S\"}";
    struct Case {
        std::string path;
        int status;
    } cases[] = {
        {Path("GetHighestScores") + "?from=menu", 200},
        {Path("GetHighest%53cores"), 200},
        {Path("GetHighestScores") + "/more", 404},
        {"/WebService/api/Master/", 404},
        {"/", 404},
    };
    for (const auto& c : cases) {
        auto res = client->Post(c.path, body, "application/json");
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
    }
    auto put = client->Put(Path("GetHighestScores"), body, "application/json");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 404);
}
