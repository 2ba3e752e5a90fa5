// The two programs' command lines as a user meets them: --version, --help, usage errors, and the
// service's log lines.
#include <gtest/gtest.h>

#include <regex>

#include "Files.h"
#include "Harness.h"
#include "Program.h"

namespace {

using testing_support::RunProgram;

// Both paths are compiled in as macros, so the tests run exactly the programs the build names.
const std::filesystem::path CLIENT = VANTOR_CLIENT_EXE;
const std::filesystem::path SERVICE = VANTOR_SERVICE_EXE;

// The whole output is compared, so an extra line or a missing line break fails as well as a wrong
// number.
TEST(CommandLine, BothProgramsSayTheProjectVersion) {
    for (auto& [exe, name] : {std::pair{CLIENT, "vantor"}, std::pair{SERVICE, "vantor-service"}}) {
        auto run = RunProgram(exe, {"--version"});
        EXPECT_EQ(run.ExitCode, 0) << name << ": " << run.Err;
        EXPECT_EQ(run.Out, std::string(name) + " " + VANTOR_VERSION + "\n");
    }
}

// A usage error has three signs, checked for each case: exit status 2, a message on standard error
// containing the offending word, and nothing on standard output.
TEST(CommandLine, UsageErrorsExitWithTwoAndSayWhy) {
    struct Case {
        std::filesystem::path exe;
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        // Where an option lacks its partner, this is the absent one: --cert alone must bring up
        // "--key", and the other way round.
        const char* named;  // what the message points at
    };
    const Case cases[] = {
        {CLIENT, {"--bogus"}, {}, "--bogus"},
        {CLIENT, {"--seconds", "soon"}, {}, "soon"},
        {CLIENT, {"--data-dir"}, {}, "--data-dir"},
        {CLIENT, {"--log-level", "loud"}, {}, "loud"},
        {CLIENT, {}, {{"VANTOR_LOG_LEVEL", "verbose"}}, "verbose"},
        {SERVICE, {"--bogus"}, {}, "--bogus"},
        {SERVICE, {"--port"}, {}, "--port"},
        {SERVICE, {"--log-level", "debug"}, {}, "debug"},
        {SERVICE, {}, {{"VANTOR_LOG_LEVEL", "verbose"}}, "verbose"},
        {SERVICE, {"--data-dir", "/nonexistent/vantor", "--cert", "c.pem"}, {}, "--key"},
        {SERVICE, {"--data-dir", "/nonexistent/vantor", "--key", "k.pem"}, {}, "--cert"},
    };
    for (auto& c : cases) {
        std::string what = c.exe.filename().string();
        for (auto& a : c.args) what += " " + a;
        auto env = c.env;
        // emplace leaves a key that is already there alone, so a case that sets VANTOR_LOG_LEVEL
        // to "verbose" keeps its value and the others get the neutral entry. Assigning with []
        // instead would wipe out what those cases test.
        env.emplace("VANTOR_LOG_QUIET", std::nullopt);
        env.emplace("VANTOR_LOG_LEVEL", std::nullopt);
        auto run = RunProgram(c.exe, c.args, env);
        EXPECT_EQ(run.ExitCode, 2) << what << "\n" << run.Out << run.Err;
        EXPECT_NE(run.Err.find(c.named), std::string::npos) << what << "\n" << run.Err;
        EXPECT_EQ(run.Out, "") << what;
    }
}

TEST(CommandLine, AServiceTomlTheServiceCantReadIsAUsageError) {
    testing_support::TempDir dir;
    // The first line is well formed and the second has no value after "=", so the error has to
    // come from reading the file, not from an option.
    testing_support::WriteBytes(dir.Path() / "service.toml", "threads = 4\nport = \n");
    auto run = RunProgram(SERVICE, {"--data-dir", dir.Path().string()},
                          {{"VANTOR_LOG_QUIET", std::nullopt}, {"VANTOR_LOG_LEVEL", std::nullopt}});
    EXPECT_EQ(run.ExitCode, 2) << run.Out << run.Err;
    // The full path is expected, so the user can tell which file to mend.
    EXPECT_NE(run.Err.find((dir.Path() / "service.toml").string()), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
}

// Each name is only looked for somewhere in the text; order and wording are free. A variable or
// file newly added to the help is not covered until it is added to these lists.
TEST(CommandLine, HelpNamesTheVariablesAndFilesRead) {
    auto client = RunProgram(CLIENT, {"--help"});
    EXPECT_EQ(client.ExitCode, 0);
    for (auto* part : {"--data-dir",
                       "--seconds",
                       "--log-level",
                       "--version",
                       "VANTOR_DATA_DIR",
                       "VANTOR_SERVICE_URL",
                       "VANTOR_CA_FILE",
                       "VANTOR_FTP_SERVER",
                       "VANTOR_ADDRESS_ECHO_URL",
                       "VANTOR_GEOCODING_URL",
                       "VANTOR_STORE_PAGE_URL",
                       "VANTOR_DEFAULT_PASSWORD_DIGEST",
                       "VANTOR_SERVICE_EXE",
                       "VANTOR_CONTENT_DIR",
                       "VANTOR_LOG_LEVEL",
                       "VANTOR_LOG_QUIET",
                       "XDG_CONFIG_HOME",
                       "XDG_DATA_HOME",
                       "settings.toml",
                       "preferences.toml",
                       "installation.secret",
                       "Exit status"})
        EXPECT_NE(client.Out.find(part), std::string::npos) << part << "\n" << client.Out;

    auto service = RunProgram(SERVICE, {"--help"});
    EXPECT_EQ(service.ExitCode, 0);
    for (auto* part :
         {"--data-dir", "--port", "--log-level", "--version", "VANTOR_LOG_LEVEL",
          "VANTOR_LOG_QUIET", "service.toml", "vantor.db", "uploads/", "ca.pem", "Exit status"})
        EXPECT_NE(service.Out.find(part), std::string::npos) << part << "\n" << service.Out;
}

// Console logging on, and the client settings the service reads kept inside the test's folder.
std::map<std::string, std::optional<std::string>> Env(const testing_support::TempDir& dir) {
    // The entries without a value match those the usage tests pass. The folder must outlive the
    // run, so the caller keeps the TempDir.
    return {{"VANTOR_LOG_QUIET", std::nullopt},
            {"VANTOR_LOG_LEVEL", std::nullopt},
            {"VANTOR_DATA_DIR", dir.Path().string()}};
}

// Started with standard input closed, the service stops as soon as it listens.
TEST(CommandLine, TheServiceStampsEachLogLineAndHonoursTheThreshold) {
    testing_support::TempDir dir;
    // A web folder of its own, so the lines are the same whether the tree has a web build or not.
    std::filesystem::create_directories(dir.Path() / "play");
    std::vector<std::string> args{"--data-dir", dir.Path().string(), "--stop-on-stdin-eof",
                                  "--web-folder", (dir.Path() / "play").string()};
    auto run = RunProgram(SERVICE, args, Env(dir));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind("listening on https://127.0.0.1:", 0), 0u) << run.Out;
    static const std::regex LINE(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[info\] (data in|clients trust|the game in a browser:|stopping) .*)");
    int lines = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = run.Err.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = run.Err.substr(start, end - start);
        EXPECT_TRUE(std::regex_match(line, LINE)) << line;
        ++lines;
    }
    EXPECT_EQ(lines, 4) << run.Err;

    args.insert(args.end(), {"--log-level", "warning"});
    run = RunProgram(SERVICE, args, Env(dir));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
}

}  // namespace
