// The client's folders through the real program under the most open umask: every folder it makes
// is the player's alone, and a folder of its own that others may write in is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "Files.h"
#include "Harness.h"
#include "Program.h"

namespace {

using testing_support::RunProgram;
namespace fs = std::filesystem;

class PrivateFolders : public ::testing::Test {
protected:
    void SetUp() override { _umask = ::umask(0); }
    void TearDown() override { ::umask(_umask); }

    // XDG folders below missing parents, as a fresh account with custom XDG_* has them.
    std::map<std::string, std::optional<std::string>> Environment(
        std::optional<std::string> service) const {
        return {{"HOME", (dir.Path() / "home").string()},
                {"XDG_CONFIG_HOME", (dir.Path() / "x/config").string()},
                {"XDG_DATA_HOME", (dir.Path() / "y/data").string()},
                {"XDG_CACHE_HOME", (dir.Path() / "z/cache").string()},
                {"VANTOR_DATA_DIR", std::nullopt},
                {"VANTOR_SERVICE_URL", std::move(service)},
                {"VANTOR_LOG_QUIET", "1"}};
    }
    testing_support::ProgramRun Play(const std::string& script,
                                     std::optional<std::string> service = std::nullopt) {
        auto file = dir.Path() / "script.txt";
        testing_support::WriteBytes(file, script);
        return RunProgram(VANTOR_CLIENT_EXE,
                          {"--headless", "--skip-intro", "--script", file.string()},
                          Environment(std::move(service)), 120);
    }
    // Every folder below the temporary one whose mode is not 0700, with its mode.
    std::vector<std::string> OpenFolders() const {
        std::vector<std::string> open;
        for (auto& e : fs::recursive_directory_iterator(dir.Path())) {
            struct stat st {};
            if (!e.is_directory() || ::stat(e.path().c_str(), &st) != 0) continue;
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
            if ((st.st_mode & 07777) != 0700) open.push_back(e.path().string() + " " + mode);
        }
        return open;
    }

    testing_support::TempDir dir;
    mode_t _umask = 022;
};

TEST_F(PrivateFolders, EveryFolderTheClientMakesIsItsOwnerAlone) {
    // A registration: the preferences and the embedded service's folder; the hangar, which lists
    // the player's store, the player's folder.
    auto run = Play(
        "timeout 60\nwait shown RocketButton\nclick NewPlayer\nwait 20 frames\n"
        "click EmailInput\ntype ann@example.org\nclick PlayerNameInput\ntype Ann\n"
        "click PasswordInput\ntype first-pass\nwait 2 frames\nclick SubmitButton\n"
        "wait scene Arena\nwait clickable HangarButton\nclick HangarButton\nwait 10 frames\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "x/config/vantor/preferences.toml"));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "y/data/vantor/Ann"));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "y/data/vantor/service"));
    EXPECT_EQ(OpenFolders(), std::vector<std::string>{});

    // With a service of its own choosing the client still makes its data folder private.
    fs::remove_all(dir.Path() / "y");
    run = Play("wait shown RocketButton\n", "https://127.0.0.1:9");
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "y/data/vantor"));
    EXPECT_EQ(OpenFolders(), std::vector<std::string>{});
}

// Another local user could plant a settings file naming their own server there.
TEST_F(PrivateFolders, AFolderOthersMayWriteInIsRefused) {
    const auto config = dir.Path() / "x/config/vantor";
    fs::create_directories(config);
    ::chmod(config.c_str(), 0777);
    testing_support::WriteBytes(config / "settings.toml",
                                "ServiceBaseUrl = \"https://attacker.example.org\"\n");
    auto run = Play("wait shown RocketButton\n");
    EXPECT_EQ(run.ExitCode, 2) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("refusing to use the folder " + config.string() +
                           ": other users can write in it (mode 0777)"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Out.find("attacker"), std::string::npos) << run.Out;

    // Group-writable is refused too; made private, the same folder is used.
    ::chmod(config.c_str(), 0770);
    run = Play("wait shown RocketButton\n");
    EXPECT_EQ(run.ExitCode, 2) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("(mode 0770)"), std::string::npos) << run.Err;
    ::chmod(config.c_str(), 0700);
    fs::remove(config / "settings.toml");
    run = Play("wait shown RocketButton\n");
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
}

}  // namespace
