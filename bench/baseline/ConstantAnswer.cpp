// The service benchmark's ceiling: the service's own HTTPS front (same server code, limits,
// thread count and TLS setup) answering every request with one constant body read from a file,
// so that the ranked list's rate can be set against what the front alone can do.
//   constant-answer --data-dir DIR --bind ADDR --port N --stop-on-stdin-eof
//                   --cert PEM --key PEM --body FILE
// Prints "listening on https://ADDR:PORT" like the service and serves until standard input ends.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "service/HttpsServer.h"
#include "service/WebService.h"

int main(int argc, char** argv) {
    std::string bind = "127.0.0.1", cert, key, bodyFile;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--bind") {
            bind = value();
        } else if (a == "--port") {
            port = std::atoi(value().c_str());
        } else if (a == "--cert") {
            cert = value();
        } else if (a == "--key") {
            key = value();
        } else if (a == "--body") {
            bodyFile = value();
        } else if (a == "--data-dir") {
            value();  // its log goes there through standard error; nothing else is kept
        } else if (a != "--stop-on-stdin-eof") {
            std::fprintf(stderr, "constant-answer: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::ifstream in(bodyFile, std::ios::binary);
    if (cert.empty() || key.empty() || !in) {
        std::fprintf(stderr, "constant-answer: --cert, --key and a readable --body are needed\n");
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    std::signal(SIGPIPE, SIG_IGN);

    // The settings the service starts with when nothing overrides them.
    const service::ServiceConfig defaults;
    try {
        service::HttpsServer server(
            cert, key, defaults.Http,
            [&body](const service::HttpRequest&) {
                return service::HttpAnswer{200, body, "application/json; charset=utf-8"};
            },
            [](std::string_view) { return std::size_t(1) << 20; }, nullptr);
        int chosen = server.Bind(bind, port);
        server.Start(service::ServingThreads(defaults));
        std::printf("listening on https://%s:%d\n", bind.c_str(), chosen);
        std::fflush(stdout);
        char buf[256];
        while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
        }
        server.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "constant-answer: %s\n", e.what());
        return 1;
    }
    return 0;
}
