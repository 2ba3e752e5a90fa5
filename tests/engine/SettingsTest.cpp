/*
 * Checks how the settings are put together from defaults, the settings file and environment
 * variables, and which service addresses are accepted. The fixture clears the variables, so a test
 * starts from the defaults and adds only the file text or variables it needs. Neither source
 * counts until Settings::Load reads it; the tests then look at Settings::Current,
 * Settings::FileProblem and the captured log. The settings are shared by the whole process, so the
 * fixture puts the defaults back after each test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <thread>
#include <vector>

#include "Harness.h"
#include "engine/crypto/Crypto.h"
#include "engine/store/Settings.h"

using namespace engine;

namespace {

// A variable that a test sets has to be listed here, or its value would leak into the tests that
// run after it in the same process.
const char* const SETTING_VARS[] = {"VANTOR_SERVICE_URL",
                                    "VANTOR_CA_FILE",
                                    "VANTOR_FTP_SERVER",
                                    "VANTOR_ADDRESS_ECHO_URL",
                                    "VANTOR_GEOCODING_URL",
                                    "VANTOR_STORE_PAGE_URL",
                                    "VANTOR_DEFAULT_PASSWORD_DIGEST",
                                    "VANTOR_ALLOW_INSECURE_LOOPBACK"};

// The settings variables cleared for the test and put back after it.
class SettingsTest : public testing_support::EngineTest {
protected:
    // Clearing the variables keeps the settings of the machine running the tests from changing the
    // expected values.
    void SetUp() override {
        EngineTest::SetUp();
        for (auto* v : SETTING_VARS) {
            // The value is copied into a string before unsetenv, which may invalidate the pointer
            // from getenv. A variable that is set but empty gives a non-null pointer, so it is
            // saved too and comes back as empty, not as unset.
            if (const char* e = std::getenv(v)) _saved.emplace_back(v, e);
            ::unsetenv(v);
        }
    }
    void TearDown() override {
        // Unset them all first: a variable that a test set but that was absent before has no saved
        // entry, so the loop below wouldn't remove it.
        for (auto* v : SETTING_VARS) ::unsetenv(v);
        for (auto& [k, v] : _saved) ::setenv(k.c_str(), v.c_str(), 1);
        Settings::Set(Settings::Defaults());
        EngineTest::TearDown();
    }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before a following Load.
    void WriteSettings(const std::string& text) { std::ofstream(Settings::File()) << text; }

private:
    std::vector<std::pair<std::string, std::string>> _saved;
};

TEST_F(SettingsTest, WithoutAFileTheDefaultsApplyQuietly) {
    Settings::Load();
    auto& s = Settings::Current();
    EXPECT_EQ(Settings::File(), DataDir() / "settings.toml");
    EXPECT_EQ(s.ServiceBaseUrl, "");  // the embedded service
    EXPECT_EQ(s.CaFile, "");
    EXPECT_TRUE(s.AddressEchoUrl.empty());
    EXPECT_TRUE(s.GeocodingUrl.empty());
    EXPECT_FALSE(s.StorePageUrl.empty());
    // The digest of the empty password, in the form a password digest takes.
    EXPECT_EQ(
        s.DefaultPasswordDigest,
        "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg==");
    // The literal above pins the exact text, while this shows how it is made. A change in the hash
    // or the encoding would alter both sides here and be caught only by the literal.
    EXPECT_EQ(s.DefaultPasswordDigest, crypto::Base64Encode(crypto::Sha512("")));
    EXPECT_TRUE(logs.Entries().empty()) << logs.Dump();
}

TEST_F(SettingsTest, TheFileThenTheEnvironmentOverrideTheDefaults) {
    // Computed rather than made up, because a value that isn't a proper digest is turned down with
    // a warning and the default stays.
    const std::string digest = crypto::Base64Encode(crypto::Sha512("guest"));
    WriteSettings(
        "# a deployment\n"
        "ServiceBaseUrl = \"https://play.example.org/\"\n"
        "CaFile = \"/etc/vantor/ca.pem\"\n"
        "FtpServer = \"ftp://files.example.org\"\n"
        "AddressEchoUrl = \"http://echo.example.org\"\n"
        "GeocodingUrl = \"https://geo.example.org\"\n"
        "StorePageUrl = \"https://store.example.org/vantor\"\n"
        "DefaultPasswordDigest = \"" +
        digest + "\"\n");
    Settings::Load();
    {
        auto& s = Settings::Current();
        EXPECT_EQ(s.ServiceBaseUrl, "https://play.example.org");  // no trailing slash
        EXPECT_EQ(s.CaFile, "/etc/vantor/ca.pem");
        EXPECT_EQ(s.FtpServer, "ftp://files.example.org");
        EXPECT_EQ(s.AddressEchoUrl, "http://echo.example.org");
        EXPECT_EQ(s.GeocodingUrl, "https://geo.example.org");
        EXPECT_EQ(s.StorePageUrl, "https://store.example.org/vantor");
        EXPECT_EQ(s.DefaultPasswordDigest, digest);
    }

    ::setenv("VANTOR_SERVICE_URL", "https://127.0.0.1:4443", 1);
    ::setenv("VANTOR_CA_FILE", "/tmp/test-ca.pem", 1);
    ::setenv("VANTOR_STORE_PAGE_URL", "https://other.example.org", 1);
    ::setenv("VANTOR_DEFAULT_PASSWORD_DIGEST", crypto::Base64Encode(crypto::Sha512("x")).c_str(),
             1);
    // Load starts over from the defaults and the file, then applies the environment. FtpServer has
    // no variable set, so it still shows the file's value.
    Settings::Load();
    {
        auto& s = Settings::Current();
        EXPECT_EQ(s.ServiceBaseUrl, "https://127.0.0.1:4443");
        EXPECT_EQ(s.CaFile, "/tmp/test-ca.pem");
        EXPECT_EQ(s.StorePageUrl, "https://other.example.org");
        EXPECT_EQ(s.DefaultPasswordDigest, crypto::Base64Encode(crypto::Sha512("x")));
        EXPECT_EQ(s.FtpServer, "ftp://files.example.org");  // untouched by the environment
    }
    // An empty variable is a value too: back to the embedded service.
    ::setenv("VANTOR_SERVICE_URL", "", 1);
    // The file still names play.example.org, so the empty result shows that a set but empty
    // variable overrides it, unlike an unset one.
    Settings::Load();
    EXPECT_EQ(Settings::Current().ServiceBaseUrl, "");
    EXPECT_TRUE(logs.Lines(LogLevel::Warning).empty()) << logs.Dump();
    EXPECT_TRUE(logs.Lines(LogLevel::Error).empty()) << logs.Dump();
}

// The client refuses to start on FileProblem(); the values meanwhile are the defaults and the
// environment, as with no file.
TEST_F(SettingsTest, ASyntaxErrorIsKeptAsTheFilesProblemWithFileAndLine) {
    WriteSettings("ServiceBaseUrl = \"https://play.example.org\"\n\nCaFile = /no/quotes\n");
    ::setenv("VANTOR_STORE_PAGE_URL", "https://env.example.org", 1);
    Settings::Load();
    auto problem = Settings::FileProblem();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find(Settings::File().string()), std::string::npos) << *problem;
    EXPECT_NE(problem->find("line 3"), std::string::npos) << *problem;
    auto errors = logs.Lines(LogLevel::Error);
    // The problem is logged exactly once, with the same text that FileProblem returns.
    EXPECT_EQ(errors, std::vector<std::string>{*problem}) << logs.Dump();
    auto& s = Settings::Current();
    EXPECT_EQ(s.ServiceBaseUrl, "");
    EXPECT_EQ(s.StorePageUrl, "https://env.example.org");  // the environment still counts

    // Mended, the next load has no problem; a file that is missing has none either.
    WriteSettings("ServiceBaseUrl = \"https://play.example.org\"\n");
    // Each Load decides afresh whether there is a problem, so the earlier one doesn't stick.
    Settings::Load();
    EXPECT_FALSE(Settings::FileProblem());
    std::filesystem::remove(Settings::File());
    Settings::Load();
    EXPECT_FALSE(Settings::FileProblem());
}

TEST_F(SettingsTest, AFileThatCantBeReadIsAProblemToo) {
    // A directory under the file's name exists but can't be read as text. Unlike removed read
    // permission, this also fails for a root user.
    std::filesystem::create_directory(Settings::File());
    Settings::Load();
    auto problem = Settings::FileProblem();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find(Settings::File().string()), std::string::npos) << *problem;
    EXPECT_TRUE(logs.Has(LogLevel::Error, *problem)) << logs.Dump();
}

// An unknown key or a value of the wrong kind is a warning: the rest of the file still counts.
TEST_F(SettingsTest, BadValuesAreReportedAndLeaveTheDefault) {
    WriteSettings(
        "ServiceBaseUrl = 42\n"
        "DefaultPasswordDigest = \"not a digest\"\n"
        "StorPageUrl = \"https://typo.example.org\"\n");
    ::setenv("VANTOR_DEFAULT_PASSWORD_DIGEST",
             crypto::Base64Encode(crypto::Sha256("32 bytes only")).c_str(), 1);
    Settings::Load();
    auto& s = Settings::Current();
    EXPECT_EQ(s.ServiceBaseUrl, "");
    EXPECT_EQ(s.DefaultPasswordDigest, Settings::Defaults().DefaultPasswordDigest);
    EXPECT_EQ(s.StorePageUrl, Settings::Defaults().StorePageUrl);
    auto warnings = logs.Lines(LogLevel::Warning);
    // Three come from the file, one for each of its lines, and the fourth from the variable. That
    // one is well-formed Base64, but SHA-256 gives 32 bytes where a SHA-512 digest has 64.
    EXPECT_EQ(warnings.size(), 4u) << logs.Dump();
    for (auto* part :
         {"line 1: ServiceBaseUrl must be text", "line 2: DefaultPasswordDigest is not",
          "line 3: unknown setting 'StorPageUrl'",
          "VANTOR_DEFAULT_PASSWORD_DIGEST: DefaultPasswordDigest"})
        EXPECT_TRUE(logs.HasSubstring(part)) << part << "\n" << logs.Dump();
}

// The reference service's workers may be the first to read the settings, all at once: each gets
// the values of the one first load, with nothing loaded ahead by whoever starts them.
TEST_F(SettingsTest, ThreadsMeetingAtTheFirstUseShareOneLoad) {
    WriteSettings("ServiceBaseUrl = \"https://play.example.org\"\n");
    constexpr int THREADS = 8;
    std::vector<std::string> seen(THREADS);
    // Counts the eight workers and this thread, so none goes on to read the settings until all
    // nine have arrived.
    std::latch go(THREADS + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            go.arrive_and_wait();
            // Each thread writes only its own element of a vector that is never resized, so no
            // lock is needed; the joins below come before the elements are read.
            seen[i] = Settings::Current().ServiceBaseUrl;
        });
    go.arrive_and_wait();
    for (auto& t : threads) t.join();
    // Under ctest this is the file's address; run with the other tests in one process, the
    // values an earlier test left.
    for (auto& url : seen) EXPECT_EQ(url, Settings::Current().ServiceBaseUrl);
}

}  // namespace

TEST_F(SettingsTest, OnlyHttpsOrAnAllowedLoopbackAddressMaySend) {
    // An empty address passes, and so does https in any letter case, with or without the
    // permission. Plain http passes only with allowLoopback and a loopback host. The host is
    // compared as a whole: 127.0.0.1.vantor.example merely begins like a loopback address, and
    // text before the last @ is user information, not the host. Another scheme, or none, is
    // refused even for 127.0.0.1.
    struct Case {
        const char* url;
        bool allowLoopback;
        bool refused;
    } cases[] = {
        {"", false, false},
        {"https://vantor.example", false, false},
        {"HTTPS://127.0.0.1:4443", false, false},
        {"http://vantor.example", false, true},
        {"http://vantor.example", true, true},
        {"http://127.0.0.1:8080", false, true},
        {"http://127.0.0.1:8080", true, false},
        {"http://localhost", true, false},
        {"http://[::1]:80", true, false},
        {"http://127.0.0.1.vantor.example", true, true},
        {"http://user@127.0.0.1.example@evil.example", true, true},
        {"ftp://127.0.0.1", true, true},
        {"127.0.0.1:4443", true, true},
    };
    for (const auto& c : cases) {
        // Starting from fresh defaults keeps one case's address and permission out of the next.
        // The check works on the values passed in, so no Load is needed.
        SettingsValues v = Settings::Defaults();
        v.ServiceBaseUrl = c.url;
        v.AllowInsecureLoopback = c.allowLoopback;
        auto problem = ServiceAddressProblem(v);
        EXPECT_EQ(problem.has_value(), c.refused) << c.url << " " << c.allowLoopback;
        if (problem) EXPECT_NE(problem->find("not https://"), std::string::npos) << *problem;
    }
}

TEST_F(SettingsTest, InsecureLoopbackIsAllowedOnlyWhenSaidSo) {
    Settings::Load();
    EXPECT_FALSE(Settings::Current().AllowInsecureLoopback);
    WriteSettings("AllowInsecureLoopback = true\n");
    Settings::Load();
    EXPECT_TRUE(Settings::Current().AllowInsecureLoopback);
    // Emptying the file takes its permission away, so the true below can come only from the
    // variable.
    WriteSettings("");
    ::setenv("VANTOR_ALLOW_INSECURE_LOOPBACK", "1", 1);
    Settings::Load();
    EXPECT_TRUE(Settings::Current().AllowInsecureLoopback);
}
