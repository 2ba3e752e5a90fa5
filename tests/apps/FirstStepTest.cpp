// The client's first step, the version check, against a service it can't use: the failure is
// known at once, and the client says so then rather than after waiting out its whole time.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Harness.h"
#include "Program.h"
#include "TestServer.h"

namespace {

using testing_support::RunProgram;

// A loopback port nothing listens on.
int DeadPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), len);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

TEST(ClientFirstStep, AKnownFailureEndsTheWaitAtOnce) {
    testing_support::TestServer untrusted;
    struct Case {
        const char* what;
        std::string url;
        const char* says;  // on standard error
    };
    const Case cases[] = {
        {"refused port", "https://127.0.0.1:" + std::to_string(DeadPort()), "Failed to get online"},
        {"bad address", "https://no-such-host.invalid", "Failed to get online"},
        {"untrusted certificate", untrusted.BaseUrl(), "VANTOR_CA_FILE"},
    };
    for (const Case& c : cases) {
        testing_support::TempDir dir;
        // The wait for the check is 15 s; a run cut at 10 s never reports it unless the failure
        // ended the wait.
        auto run =
            RunProgram(VANTOR_CLIENT_EXE, {"--data-dir", dir.Path().string(), "--seconds", "10"},
                       {{"VANTOR_SERVICE_URL", c.url},
                        {"VANTOR_CA_FILE", std::nullopt},
                        {"VANTOR_LOG_QUIET", std::nullopt},
                        {"VANTOR_LOG_LEVEL", std::nullopt},
                        {"https_proxy", std::nullopt},
                        {"HTTPS_PROXY", std::nullopt},
                        {"all_proxy", std::nullopt},
                        {"ALL_PROXY", std::nullopt}});
        EXPECT_EQ(run.ExitCode, 1) << c.what;
        EXPECT_NE(run.Out.find("Version check: failed"), std::string::npos) << c.what << "\n"
                                                                            << run.Out;
        EXPECT_NE(run.Err.find(c.says), std::string::npos) << c.what << "\n" << run.Err;
    }
    // Nothing was sent to the server nobody trusts.
    EXPECT_EQ(untrusted.ReceivedCount(), 0u);
}

}  // namespace
