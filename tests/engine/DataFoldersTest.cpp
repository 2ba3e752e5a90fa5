// Where the folders go when the environment names none of them.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Files.h"
#include "engine/store/DataFolders.h"

using namespace engine;

namespace {

// SetUp clears these and TearDown restores them from the saved copies. Another variable that
// steers the folders has to be added here, or the machine's own value would reach the tests.
const char* const VARS[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                            "VANTOR_DATA_DIR"};

// None of the variables set and no override, put back afterwards.
class DataFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        _override = DataFolders::Override();
        DataFolders::SetOverride(std::nullopt);
        for (auto* v : VARS) {
            // Copied before the variable is removed. One set to an empty text is saved too, as
            // that is not the same as unset.
            if (const char* e = std::getenv(v)) _saved.emplace_back(v, e);
            ::unsetenv(v);
        }
    }
    void TearDown() override {
        for (auto& [k, v] : _saved) ::setenv(k.c_str(), v.c_str(), 1);
        // Takes out the lookup that a test may have installed, so it does not reach the next one.
        DataFolders::SetAccountHomeLookup(nullptr);
        DataFolders::SetOverride(_override);
    }

private:
    std::vector<std::pair<std::string, std::string>> _saved;
    std::optional<std::filesystem::path> _override;
};

TEST_F(DataFoldersTest, WithoutHomeTheFoldersAreUnderTheAccountsHome) {
    passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir || !*entry->pw_dir)
        GTEST_SKIP() << "this user has no entry in the password database";
    // Copied at once, because getpwuid returns storage that a later call may overwrite.
    std::filesystem::path home = entry->pw_dir;
    EXPECT_EQ(DataFolders::DataDir(), home / ".local/share/vantor");
    EXPECT_EQ(DataFolders::ConfigDir(), home / ".config/vantor");
    EXPECT_EQ(DataFolders::CacheDir(), home / ".cache/vantor");
}

TEST_F(DataFoldersTest, WithoutAnyHomeTheFoldersAreRefusedNotPutInTheSharedTemporaryFolder) {
    // HOME is already unset by SetUp, so with this lookup no source of a home is left.
    DataFolders::SetAccountHomeLookup([] { return std::nullopt; });
    for (auto folder : {&DataFolders::DataDir, &DataFolders::ConfigDir, &DataFolders::CacheDir}) {
        try {
            auto dir = folder();
            ADD_FAILURE() << "a folder without a home: " << dir;
        } catch (const DataFolderError& e) {
            std::string what = e.what();
            // The message has to name what was looked for and both ways to give a folder by hand.
            for (auto* part : {"HOME", "password database", "--data-dir", "VANTOR_DATA_DIR"})
                EXPECT_NE(what.find(part), std::string::npos) << part << ": " << what;
        }
    }
    // A folder named outright still works without a home.
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    // The XDG folder is shared between programs, so "vantor" is appended to it; VANTOR_DATA_DIR
    // below is taken as it stands, and for the configuration too.
    EXPECT_EQ(DataFolders::DataDir(), "/srv/data/vantor");
    ::setenv("VANTOR_DATA_DIR", "/srv/vantor", 1);
    EXPECT_EQ(DataFolders::ConfigDir(), "/srv/vantor");
}

TEST_F(DataFoldersTest, HomeWinsOverTheAccountsHome) {
    DataFolders::SetAccountHomeLookup([] { return std::filesystem::path("/account/home"); });
    EXPECT_EQ(DataFolders::DataDir(), "/account/home/.local/share/vantor");
    ::setenv("HOME", "/given/home", 1);
    // The same call now answers differently, so the environment has to be read anew and not
    // remembered from the first call.
    EXPECT_EQ(DataFolders::DataDir(), "/given/home/.local/share/vantor");
}

// Below our data folder a player's folder is made private, and refused when it, or the data
// folder above it, is open to others; a folder above ours (here the temporary one) is not ours.
TEST_F(DataFoldersTest, EnsureMakesPrivateFoldersAndRefusesOpenOnesOfOurs) {
    testing_support::TempDir dir;
    // Gives the permission bits, or -1 when there is nothing at the path, which can't be mistaken
    // for a mode.
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    ::chmod(dir.Path().c_str(), 0777);
    ::setenv("XDG_DATA_HOME", (dir.Path() / "a/b").c_str(), 1);
    ::setenv("HOME", dir.Path().c_str(), 1);
    auto data = DataFolders::DataDir();
    // With no mask, the mode 0700 expected below has to come from Ensure itself.
    mode_t old = ::umask(0);
    // Nothing below the temporary folder exists yet, so this one call makes a, a/b, vantor and
    // Ann; the trailing slash must not matter.
    DataFolders::Ensure(data / "Ann/");
    ::umask(old);
    for (auto p : {dir.Path() / "a", dir.Path() / "a/b", data, data / "Ann"})
        EXPECT_EQ(mode(p), 0700) << p;

    // Returns the refusal's message, or an empty text when the folder was accepted.
    auto refused = [](const std::filesystem::path& p) {
        try {
            DataFolders::Ensure(p);
            return std::string();
        } catch (const DataFolderError& e) {
            return std::string(e.what());
        }
    };
    ::chmod((data / "Ann").c_str(), 0775);
    EXPECT_NE(refused(data / "Ann")
                  .find("refusing to use the folder " + (data / "Ann").string() +
                        ": other users can write in it (mode 0775)"),
              std::string::npos);
    ::chmod((data / "Ann").c_str(), 0700);
    ::chmod(data.c_str(), 0757);
    // Ann is private again here, so the refusal comes from the data folder above it, and the
    // message names that one.
    EXPECT_NE(refused(data / "Ann").find(data.string() + ": other users"), std::string::npos);
    ::chmod(data.c_str(), 0700);
    // Once both modes are right the folder is accepted again: an earlier refusal is not
    // remembered.
    EXPECT_EQ(refused(data / "Ann"), "");
    testing_support::WriteBytes(data / "file", "x");
    // A plain file in the folder's place fails with a different message from the one about open
    // modes.
    EXPECT_NE(refused(data / "file").find("can't create"), std::string::npos);
}

}  // namespace
