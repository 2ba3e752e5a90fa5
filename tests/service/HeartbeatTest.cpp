// The watchdog's beat comes from the serving loops themselves: while one of them is stuck in a
// handler the beat stops, and it comes back once the loop does.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CertificateFiles.h"
#include "Harness.h"
#include "service/HttpsServer.h"

namespace {

using namespace std::chrono_literals;

TEST(HttpsServerHeartbeat, StopsWhileAServingLoopIsStuckAndComesBackAfter) {
    testing_support::TempDir temp;
    auto [cert, key, ca] = testing_support::WriteLocalCertificates(temp.Path(), "server");

    std::atomic<bool> release{false};
    std::atomic<int> beats{0};
    service::HttpsServer server(
        cert.string(), key.string(), {},
        [&](const service::HttpRequest&) {
            while (!release) std::this_thread::sleep_for(1ms);
            return service::HttpAnswer{200, "ok", "text/plain"};
        },
        [](std::string_view) { return std::size_t(1024); }, nullptr);
    server.SetHeartbeat([&] { ++beats; }, 10ms);
    int port = server.Bind("127.0.0.1", 0);
    server.Start(2);

    std::this_thread::sleep_for(300ms);
    EXPECT_GE(beats.load(), 5);  // about 30

    // The binding is captured by copy: clang 14 captures no structured binding by reference.
    std::thread stuck([&, ca = ca] {
        httplib::SSLClient c("127.0.0.1", port);
        c.set_ca_cert_path(ca.c_str());
        c.enable_server_certificate_verification(true);
        c.set_read_timeout(30);
        auto r = c.Get("/");
        EXPECT_TRUE(r && r->status == 200);
    });
    // The request reaches one of the two loops and holds it.
    std::this_thread::sleep_for(300ms);
    int during = beats;
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(beats - during, 1);  // about 50 with every loop free

    release = true;
    stuck.join();
    int after = beats;
    std::this_thread::sleep_for(300ms);
    EXPECT_GE(beats - after, 5);
    server.Stop();
}

}  // namespace
