// service.toml: every key in one reference (printed by --help-settings and kept in docs/), and a
// key that is not a setting, or a value of the wrong kind, stops the service with file and line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Harness.h"
#include "Program.h"
#include "service/ServiceConfig.h"

namespace {

std::string Apply(const std::string& text, service::ServiceConfig& c) {
    testing_support::TempDir temp;
    auto file = temp.Path() / "service.toml";
    std::ofstream(file) << text;
    try {
        service::ApplyServiceToml(c, file);
    } catch (const std::runtime_error& e) {
        std::string what = e.what();
        // The file's own path is not part of what the cases compare.
        auto at = what.find(file.string());
        if (at != std::string::npos) what.replace(at, file.string().size(), "FILE");
        return what;
    }
    return "";
}

TEST(ServiceSettings, UnknownKeysAndWrongValuesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;  // its start
    } cases[] = {
        {"port = 8443\nprot = 8443\n", "FILE:2: unknown setting prot"},
        {"[connections]\nmax = 10\nmaximum = 10\n", "FILE:3: unknown setting connections.maximum"},
        {"[conections]\nmax = 10\n", "FILE:1: unknown setting [conections]"},
        {"\n\nport = \"8443\"\n", "FILE:3: port must be a whole number"},
        {"port = 70000\n", "FILE:1: port is 70000, not 0 to 65535"},
        {"[argon2]\nworkers = -1\n", "FILE:2: argon2.workers is -1"},
        {"accepted_versions = [\"1\", 2]\n", "FILE:1: accepted_versions must be a list of texts"},
        {"[metrics]\non_service_port = 1\n", "FILE:2: metrics.on_service_port must be true or"},
        {"[log]\nformat = \"xml\"\n", "FILE:2: log.format must be"},
        {"[mail]\nfrom = \n", "can't read FILE:2"},
        {"[connections.max]\nx = 1\n", "FILE:1: unknown setting"},
    };
    for (const auto& c : cases) {
        service::ServiceConfig config;
        std::string error = Apply(c.text, config);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\ngave: " << error;
    }
}

TEST(ServiceSettings, EverySettingOfTheReferenceIsReadFromTheFile) {
    service::ServiceConfig c;
    EXPECT_EQ(Apply("database = \"postgresql://v@db/v\"\nport = 8443\nthreads = 16\n"
                    "accepted_versions = [\"1.0\"]\n"
                    "[connections]\nmax_header_bytes = 4096\ntransfer_seconds = 3\n"
                    "[limits]\nfailed_logins_per_name = 4\ntemp_password_seconds = 600\n"
                    "[argon2]\nmemory_kib = 4096\nworkers = 3\nqueue_seconds = 2.5\n"
                    "[metrics]\nport = 9464\non_service_port = true\n[log]\nformat = \"json\"\n"
                    "[web]\nfolder = \"play\"\n",
                    c),
              "");
    EXPECT_EQ(c.Database, "postgresql://v@db/v");
    EXPECT_EQ(c.Port, 8443);
    EXPECT_EQ(c.Threads, 16);
    EXPECT_EQ(c.AcceptedVersions, std::vector<std::string>{"1.0"});
    EXPECT_EQ(c.Http.MaxHeaderBytes, 4096u);
    EXPECT_EQ(c.Http.TransferSeconds, 3);
    EXPECT_EQ(c.FailedLoginLimit, 4);
    EXPECT_EQ(c.TempPasswordLifetimeSeconds, 600);
    EXPECT_EQ(c.Argon2.MemoryKiB, 4096u);
    EXPECT_EQ(c.HashPool.Workers, 3);
    EXPECT_EQ(c.HashPool.QueueSeconds, 2.5);
    EXPECT_EQ(c.MetricsPort, 9464);
    EXPECT_TRUE(c.MetricsOnServicePort);
    EXPECT_EQ(c.LogFormat, "json");
    // A relative folder is under the data folder, as the service's other files are.
    EXPECT_EQ(c.WebFolder, c.DataDir / "play");

    // Each key of the reference is one the file may hold: none is refused as unknown.
    for (const auto& s : service::ServiceSettings()) {
        auto dot = s.Key.find('.');
        std::string text = dot == std::string::npos ? s.Key + " = 0\n"
                                                    : "[" + s.Key.substr(0, dot) + "]\n" +
                                                          s.Key.substr(dot + 1) + " = 0\n";
        service::ServiceConfig any;
        EXPECT_EQ(Apply(text, any).find("unknown setting"), std::string::npos) << s.Key;
        EXPECT_FALSE(s.Default.empty() || s.Unit.empty() || s.Meaning.empty()) << s.Key;
    }
}

// The page in docs/ is what --help-settings prints, so the two can't drift apart.
TEST(ServiceSettings, TheReferenceInDocsIsWhatTheProgramPrints) {
    auto run = testing_support::RunProgram(VANTOR_SERVICE_EXE, {"--help-settings"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, service::SettingsReference());
    std::ifstream page(std::string(VANTOR_TESTS_DIR) + "/../docs/SERVICE-SETTINGS.md");
    std::stringstream text;
    text << page.rdbuf();
    EXPECT_NE(text.str().find(run.Out), std::string::npos)
        << "docs/SERVICE-SETTINGS.md: paste the output of vantor-service --help-settings";
    for (const auto& s : service::ServiceSettings())
        EXPECT_NE(run.Out.find("| `" + s.Key + "` |"), std::string::npos) << s.Key;
}

}  // namespace
