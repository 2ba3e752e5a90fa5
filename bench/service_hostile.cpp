// The reference service under hostile load, against the real executable: a probe's latency
// while 300 idle and 300 slow connections from another address are held open, against its
// latency with none; and the resident memory after a run of bad input (huge and countless
// header fields, impossible lengths, over-long bodies) and once that load has ended.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Harness.h"
#include "engine/net/EmbeddedService.h"

namespace {

// The run goes through fixed phases against one service process: probes on the quiet service, the
// same probes while connections are held open, a burst of bad requests, and a rest. Connect opens
// sockets bound to a chosen loopback address, Tls adds a TLS session on top, and Probe times
// well-formed requests from an ordinary client. Memory is read from the service's own process, so
// the large request texts built here do not count. The order matters, since the first phase
// supplies the baselines that the later figures are printed against.
int Connect(int port, const char* source) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Owns both the socket and the TLS session. A failed connection leaves fd at -1 and skips the
// handshake, so open is true only after a completed one; users test it before sending.
struct Tls {
    Tls(SSL_CTX* ctx, int port, const char* source) : fd(Connect(port, source)) {
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        open = fd >= 0 && SSL_connect(ssl) == 1;
    }
    ~Tls() {
        // SSL_set_fd does not hand over ownership of the socket, so it is closed separately after
        // the session is freed.
        SSL_free(ssl);
        if (fd >= 0) ::close(fd);
    }
    // Sends until done or refused; then reads what answer came.
    void SendAndRead(const std::string& data) {
        // Sends at most 65,536 bytes per call, so the 2,000,000-byte body takes about 31 writes. A
        // result of zero or less, from a closed connection or the 10-second send timeout, ends the
        // loop early, which is an expected outcome here.
        for (std::size_t at = 0; at < data.size();) {
            int n = SSL_write(ssl, data.data() + at,
                              int(std::min<std::size_t>(data.size() - at, 1 << 16)));
            if (n <= 0) break;
            at += std::size_t(n);
        }
        // One read is enough, as the answer's content is not examined; the receive timeout keeps a
        // silent server from blocking the thread forever.
        char buf[512];
        (void)SSL_read(ssl, buf, sizeof buf);
    }
    int fd;
    SSL* ssl = nullptr;
    bool open = false;
};

// Median and largest time of `count` ranked-list requests, over one kept-alive connection or
// each on a connection of its own (handshake included).
std::pair<double, double> Probe(int port, const std::filesystem::path& ca, int count,
                                bool keepAlive) {
    httplib::SSLClient c("127.0.0.1", port);
    c.set_ca_cert_path(ca.c_str());
    c.enable_server_certificate_verification(true);
    c.set_connection_timeout(30);
    c.set_read_timeout(30);
    c.set_tcp_nodelay(true);
    c.set_keep_alive(keepAlive);
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = c.Post("/WebService/api/Master/GetHighestScores", "{\"Statistic\":\"Asteroids\"}",
                        "application/json");
        double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count();
        // A failed request counts as 30,000 ms, the length of the timeouts, so failures raise the
        // figures instead of dropping out of them.
        ms.push_back(r && r->status == 200 ? t : 30000.0);
    }
    std::sort(ms.begin(), ms.end());
    // For 50 samples this takes index 25, the upper of the two middle values. The count must be at
    // least 1.
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main() {
    // The service closes refused connections while the bad input is still being sent.
    std::signal(SIGPIPE, SIG_IGN);
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < 4096) {
        r.rlim_cur = std::min<rlim_t>(r.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &r);
    }
    testing_support::TempDir temp;
    auto dir = temp.Path() / "service";
    std::filesystem::create_directories(dir);
    // Every held connection really open, none refused at the door by the per-address limit.
    std::ofstream(dir / "service.toml") << "[connections]\nper_address = 1000\nmax = 4000\n";
    engine::net::EmbeddedService::Options options;
    options.Executable = VANTOR_SERVICE_EXE;
    options.DataDir = dir;
    auto service = engine::net::EmbeddedService::Start(options);
    int port = service->Port();
    pid_t pid = service->Pid();

    auto quiet = Probe(port, service->CaFile(), 50, true);
    auto quietNew = Probe(port, service->CaFile(), 20, false);
    double rssStart = bench_support::ResidentMb(pid);

    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    std::vector<int> idle;
    std::vector<std::unique_ptr<Tls>> slow;
    for (int i = 0; i < 300; ++i) idle.push_back(Connect(port, "127.0.0.2"));
    for (int i = 0; i < 150; ++i) {
        int fd = Connect(port, "127.0.0.2");
        (void)::send(fd, "\x16\x03\x01", 3, 0);
        idle.push_back(fd);
    }
    for (int i = 0; i < 150; ++i) {
        slow.push_back(std::make_unique<Tls>(ctx, port, "127.0.0.2"));
        SSL_write(slow.back()->ssl, "POST /WebService/api/Master/GetHighestScores HTTP/1.1\r\n",
                  55);
    }
    auto held = Probe(port, service->CaFile(), 50, true);
    auto heldNew = Probe(port, service->CaFile(), 20, false);
    for (int fd : idle)
        if (fd >= 0) ::close(fd);
    slow.clear();

    // The bad input, from 8 clients at once.
    std::string fields;
    for (int i = 0; i < 20000; ++i)
        fields += "X-F" + std::to_string(i) + ": " + std::string(8000, 'a') + "\r\n";
    const std::string head = "POST /WebService/api/Master/GetHighestScores HTTP/1.1\r\nHost: x\r\n";
    const std::string kinds[] = {
        head + fields + "\r\n",
        head + "Content-Length: -1\r\n\r\n",
        head + "Content-Length: 100000000000000000000\r\n\r\n",
        "GARBAGE \x01\x02 / HTTP/9\r\n\r\n",
        head + "Content-Length: 2000000\r\n\r\n" + std::string(2000000, ' '),
        "POST /WebService/api/Master/UploadFile HTTP/1.1\r\nHost: x\r\nContent-Length: "
        "12000000\r\n\r\n" +
            std::string(12000000, 'A'),
    };
    const int counts[] = {12, 200, 200, 200, 100, 20};
    std::vector<const std::string*> bad;
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < counts[k]; ++i) bad.push_back(&kinds[k]);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&] {
            for (std::size_t i; (i = next++) < bad.size();) {
                Tls t(ctx, port, "127.0.0.3");
                if (t.open) t.SendAndRead(*bad[i]);
            }
        });
    for (auto& t : clients) t.join();
    double rssAfterLoad = bench_support::ResidentMb(pid);
    auto after = Probe(port, service->CaFile(), 20, true);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    double rssRested = bench_support::ResidentMb(pid);
    SSL_CTX_free(ctx);
    service->Stop();

    std::printf(
        "service-probe-ms-held-connections: %.2f ms (target <= 50; largest %.2f ms, %.2f ms "
        "with none held; 300 idle and 300 slow connections open)\n",
        held.first, held.second, quiet.first);
    std::printf(
        "service-probe-new-connection-ms-held-connections: %.2f ms (target <= 100; largest "
        "%.2f ms, %.2f ms with none held)\n",
        heldNew.first, heldNew.second, quietNew.first);
    std::printf(
        "service-rss-after-bad-input-mb: %.1f MB (target < 200; %.1f MB at the start, %zu "
        "bad requests; probe after it %.2f ms)\n",
        rssAfterLoad, rssStart, bad.size(), after.first);
    std::printf("service-rss-rested-mb: %.1f MB (target <= %.1f, the start + 50)\n", rssRested,
                rssStart + 50);
    return 0;
}
