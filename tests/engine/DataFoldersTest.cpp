// Where the folders go when the environment names none of them.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/store/DataFolders.h"

using namespace engine;

namespace {

const char* const VARS[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                            "VANTOR_DATA_DIR"};

// None of the variables set and no override, put back afterwards.
class DataFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        _override = DataFolders::Override();
        DataFolders::SetOverride(std::nullopt);
        for (auto* v : VARS) {
            // The value is copied into a string before unsetenv, which may invalidate the pointer
            // getenv returned.
            if (const char* e = std::getenv(v)) _saved.emplace_back(v, e);
            ::unsetenv(v);
        }
    }
    void TearDown() override {
        for (auto& [k, v] : _saved) ::setenv(k.c_str(), v.c_str(), 1);
        // The lookup is static state: one set by a test would otherwise still answer in the next.
        DataFolders::SetAccountHomeLookup(nullptr);
        DataFolders::SetOverride(_override);
    }

private:
    std::vector<std::pair<std::string, std::string>> _saved;
    std::optional<std::filesystem::path> _override;
};

TEST_F(DataFoldersTest, WithoutHomeTheFoldersAreUnderTheAccountsHome) {
    passwd* entry = ::getpwuid(::getuid());
    // A process may run under a user id with no password entry, as in some containers; there is
    // then no expected home to compare with, so the test is skipped.
    if (!entry || !entry->pw_dir || !*entry->pw_dir)
        GTEST_SKIP() << "this user has no entry in the password database";
    // Copied at once, because getpwuid returns static storage that a later lookup may overwrite.
    std::filesystem::path home = entry->pw_dir;
    EXPECT_EQ(DataFolders::DataDir(), home / ".local/share/vantor");
    EXPECT_EQ(DataFolders::ConfigDir(), home / ".config/vantor");
    EXPECT_EQ(DataFolders::CacheDir(), home / ".cache/vantor");
}

TEST_F(DataFoldersTest, WithoutAnyHomeTheFoldersAreRefusedNotPutInTheSharedTemporaryFolder) {
    DataFolders::SetAccountHomeLookup([] { return std::nullopt; });
    // These are static methods, so plain function pointers let one body check all three.
    for (auto folder : {&DataFolders::DataDir, &DataFolders::ConfigDir, &DataFolders::CacheDir}) {
        try {
            auto dir = folder();
            // Reached only when nothing was thrown. ADD_FAILURE does not leave the loop, so the
            // remaining folders are still checked.
            ADD_FAILURE() << "a folder without a home: " << dir;
        } catch (const DataFolderError& e) {
            std::string what = e.what();
            // The message must name what was looked for and both ways to choose a folder.
            for (auto* part : {"HOME", "password database", "--data-dir", "VANTOR_DATA_DIR"})
                EXPECT_NE(what.find(part), std::string::npos) << part << ": " << what;
        }
    }
    // A folder named outright still works without a home.
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    // An XDG folder gets "vantor" appended, while VANTOR_DATA_DIR below is used exactly as given.
    EXPECT_EQ(DataFolders::DataDir(), "/srv/data/vantor");
    ::setenv("VANTOR_DATA_DIR", "/srv/vantor", 1);
    EXPECT_EQ(DataFolders::ConfigDir(), "/srv/vantor");
}

TEST_F(DataFoldersTest, HomeWinsOverTheAccountsHome) {
    DataFolders::SetAccountHomeLookup([] { return std::filesystem::path("/account/home"); });
    EXPECT_EQ(DataFolders::DataDir(), "/account/home/.local/share/vantor");
    ::setenv("HOME", "/given/home", 1);
    // The account lookup is still in place, so only HOME can explain the change. The folder must
    // also be worked out anew on each call, not kept from the one above.
    EXPECT_EQ(DataFolders::DataDir(), "/given/home/.local/share/vantor");
}

}  // namespace
