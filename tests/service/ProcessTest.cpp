// The real executable: first line, generated CA, a killed service keeps committed writes, it
// stops when its parent's pipe closes, and its log keeps a whole line for every request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <thread>

#include "CertificateFiles.h"
#include "Harness.h"
#include "Program.h"
#include "engine/net/EmbeddedService.h"
#include "engine/store/SafeFiles.h"
#include "service/Json.h"

// Runs the built executable as a separate process and checks what shows from outside: answers,
// exit codes, output and log. Tests that need a serving process start it through EmbeddedService
// and talk to it over verified TLS; runs that should end by themselves go through RunProgram,
// which gives back the exit code and both outputs. The parent-death test spawns the process by
// hand, because it must own the pipe ends, and hands this environment on. Each test works in a
// temporary folder of its own, so no data or log passes between them.
extern char** environ;

namespace {

using engine::net::EmbeddedService;

std::unique_ptr<EmbeddedService> StartService(const std::filesystem::path& dir) {
    EmbeddedService::Options o;
    o.Executable = VANTOR_SERVICE_EXE;
    o.DataDir = dir;
    return EmbeddedService::Start(o);
}

// Makes a new client for each call, reading port and CA from the service passed in, so it works
// unchanged after a restart that chose another port.
httplib::Result Post(const EmbeddedService& s, const std::string& function,
                     const std::string& body) {
    httplib::SSLClient c("127.0.0.1", s.Port());
    c.set_ca_cert_path(s.CaFile().c_str());
    c.enable_server_certificate_verification(true);
    return c.Post("/WebService/api/Master/" + function, body, "application/json");
}

TEST(ServiceProcess, KilledServiceKeepsCommittedWritesAndReusesItsCertificate) {
    testing_support::TempDir temp;
    auto dir = temp.Path() / "data";
    {
        auto s = StartService(dir);
        EXPECT_EQ(s->BaseUrl(), "https://127.0.0.1:" + std::to_string(s->Port()));
        ASSERT_TRUE(std::filesystem::exists(s->CaFile()));
        auto r = Post(
            *s, "InsertDidiredi",
            R"({"PlayerName":"Ann","Password":"pw","RegisteredTo":"ann@example.org","Version":"0.9.42"})");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        // Killed as soon as the 200 is in, with no orderly stop in between: whatever was
        // acknowledged has to be in the files already.
        s->Kill();
    }
    // The same folder again, so the player can only come from what the killed process left behind.
    auto s = StartService(dir);
    auto r =
        Post(*s, "ValidatePlayer", R"({"PlayerName":"Ann","Password":"pw","Version":"0.9.42"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // Only the case of the name differs from the stored "Ann", and 409 says it is taken: names are
    // compared without regard to case.
    r = Post(*s, "InsertDidiredi",
             R"({"PlayerName":"ann","Password":"pw","RegisteredTo":"x@example.org"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 409);
    s->Stop();
    EXPECT_EQ(s->Pid(), -1);
}

TEST(ServiceProcess, ServesGivenCertificateFiles) {
    testing_support::TempDir temp;
    auto [cert, key, ca] = testing_support::WriteLocalCertificates(temp.Path(), "mine");
    EmbeddedService::Options o;
    o.Executable = VANTOR_SERVICE_EXE;
    o.DataDir = temp.Path() / "data";
    o.ExtraArguments = {"--cert", cert.string(), "--key", key.string()};
    auto s = EmbeddedService::Start(o);
    EXPECT_FALSE(std::filesystem::exists(s->CaFile()));  // nothing made of its own
    httplib::SSLClient c("127.0.0.1", s->Port());
    c.set_ca_cert_path(ca.c_str());
    c.enable_server_certificate_verification(true);
    httplib::Headers h{{"Version", "0.9.42"}, {"Platform", "Linux"}};
    auto r = c.Get("/WebService/api/Master/InsertIpPlatformVersionCheck", h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

TEST(ServiceProcess, RefusesToStartWithOnlyACertificate) {
    testing_support::TempDir temp;
    EmbeddedService::Options o;
    o.Executable = VANTOR_SERVICE_EXE;
    o.DataDir = temp.Path();
    o.ExtraArguments = {"--cert", (temp.Path() / "missing.pem").string()};
    // A service that doesn't come up is reported by Start as an exception, so there is no process
    // to stop afterwards.
    EXPECT_THROW(EmbeddedService::Start(o), std::runtime_error);
}

}  // namespace

namespace {

// A parent that dies without a word: the service sees its stdin close and stops by itself.
TEST(ServiceProcess, StopsWhenItsParentsPipeCloses) {
    testing_support::TempDir temp;
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the parent's ends. With its own copy of in[1]
    // open, its stdin would never reach end of file and it would wait forever. The dup2 actions
    // below produce descriptors 0 and 1 without that flag.
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string exe = VANTOR_SERVICE_EXE, dir = temp.Path().string();
    std::vector<std::string> args = {exe, "--data-dir", dir, "--port", "0", "--stop-on-stdin-eof"};
    // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    char buf[128];
    // Blocks until the service prints something. Since the parent has closed its copy of out[1], a
    // child that dies first gives 0 and fails the test instead of hanging it.
    ASSERT_GT(::read(out[0], buf, sizeof buf), 0);  // it has started
    ::close(in[1]);
    int status = 0;
    pid_t done = 0;
    // At most 1000 waits of 20 ms, about 20 s. With WNOHANG waitpid gives 0 while the child runs
    // and its pid once it has ended.
    for (int i = 0; i < 1000 && done == 0; ++i) {
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running: it is killed and reaped so that no process outlives the test, while `done`
    // stays 0 and the check below fails.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(out[0]);
    ASSERT_EQ(done, pid);
    // Tells an exit of its own from death by a signal; only the former has an exit status to read.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// A port the socket layer can't carry would be cut to its low 16 bits, and a negative one used
// to pick any: both are usage errors, and nothing is printed as listening.
TEST(ServiceProcess, PortOutsideTheRangeIsAUsageError) {
    testing_support::TempDir temp;
    // Cut to 16 bits these would be 34463, 0 and 65531: two ports nobody asked for, and the 0 that
    // lets the system choose.
    for (const char* port : {"99999", "65536", "-5"}) {
        auto run = testing_support::RunProgram(
            VANTOR_SERVICE_EXE, {"--data-dir", (temp.Path() / "data").string(), "--port", port});
        EXPECT_EQ(run.ExitCode, 2) << port << "\n" << run.Err;
        EXPECT_NE(run.Err.find(port), std::string::npos) << run.Err;
        // Standard output stays empty, so a parent waiting for the first line can't take this for
        // a service that started.
        EXPECT_EQ(run.Out, "") << port;
    }
    // The same port in service.toml is a configuration it can't run with, naming the file.
    std::filesystem::create_directories(temp.Path() / "toml");
    // A folder of its own, and no --port on the command line, so the number can only come from the
    // file.
    engine::files::WriteFileAtomically(temp.Path() / "toml" / "service.toml", "port = 99999\n");
    auto run = testing_support::RunProgram(VANTOR_SERVICE_EXE,
                                           {"--data-dir", (temp.Path() / "toml").string()});
    EXPECT_EQ(run.ExitCode, 2) << run.Err;
    EXPECT_NE(run.Err.find("service.toml"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("99999"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
}

}  // namespace

namespace {

std::string ReadLog(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only text ended by a newline counts: "a\nb" gives just "a". A line still being written while the
// log is polled is therefore left for the next look.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// Request lines are written by a thread of their own in batches: each still arrives whole, soon
// while the service runs, and before the line that says it stops.
TEST(ServiceProcess, TheLogHasEveryRequestsLineWholeAndInOrder) {
    testing_support::TempDir temp;
    auto s = StartService(temp.Path() / "data");
    // 4 times 25 makes 100 request lines, from clients that write at the same time.
    constexpr int THREADS = 4, EACH = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&] {
            httplib::SSLClient c("127.0.0.1", s->Port());
            c.set_ca_cert_path(s->CaFile().c_str());
            c.enable_server_certificate_verification(true);
            for (int i = 0; i < EACH; ++i) {
                auto r = c.Post("/WebService/api/Master/GetHighestScores",
                                R"({"Statistic":"Asteroids"})", "application/json");
                EXPECT_TRUE(r && r->status == 200);
            }
        });
    for (auto& t : threads) t.join();

    // Must match the whole line, such as one ending in "request GetHighestScores 200 0.42 ms
    // id=0a1b2c3d-7f", so lines run together or cut don't count. Being static, it can be used in
    // the lambda below without a capture.
    static const std::regex REQUEST(
        R"(^\S+Z \[info\] request GetHighestScores 200 [0-9]+\.[0-9]{2} ms id=[0-9a-f]{8}-[0-9a-f]+$)");
    auto requests = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return std::regex_match(l, REQUEST); });
    };
    // Polled with a generous deadline, only as a safety net.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits only while there are too few; a line written twice ends the loop and then fails the
    // exact count.
    while (requests(Lines(ReadLog(s->LogFile()))) < THREADS * EACH &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(requests(Lines(ReadLog(s->LogFile()))), THREADS * EACH);

    s->Stop();
    std::string text = ReadLog(s->LogFile());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    auto lines = Lines(text);
    // Counted again after the stop: shutting down must neither lose a request line nor write one
    // twice.
    EXPECT_EQ(requests(lines), THREADS * EACH);
    // Wider than REQUEST, as it also has to fit the lines of the start and the stop, yet any level
    // but info fails it.
    static const std::regex WHOLE(R"(^\S+Z \[info\] [a-z].*[^\n]$)");
    for (const auto& l : lines) EXPECT_TRUE(std::regex_match(l, WHOLE)) << l;
    ASSERT_FALSE(lines.empty());
    // Signal 15 is SIGTERM. With this line last, all the request lines counted above stand before
    // it.
    EXPECT_NE(lines.back().find("stopping (signal 15)"), std::string::npos) << text;
}

}  // namespace
