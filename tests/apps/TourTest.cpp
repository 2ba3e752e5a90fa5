// The tour a run without a display plays: it registers a player and posts a score, so it plays
// in a throw-away folder and leaves nothing in the user's data, unless the user named a folder,
// where it says what it keeps.
#include <gtest/gtest.h>

#include "Harness.h"
#include "Program.h"

namespace {

using testing_support::RunProgram;

// False for a folder that was never made and for one that is there but empty, since the iterator
// then equals the end iterator. The error_code overloads keep a missing folder from throwing.
bool AnyEntry(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::exists(folder, ec) &&
           std::filesystem::directory_iterator(folder, ec) != std::filesystem::directory_iterator();
}

// Every place the client could write to by default is redirected below `home`. Both display
// variables are unset, which is what starts the tour here; no `--tour` is passed.
TEST(Tour, WithoutADataFolderNamedItLeavesNothingBehind) {
    testing_support::TempDir home;
    auto data = home.Path() / "data", config = home.Path() / "config", tmp = home.Path() / "tmp";
    // TMPDIR should name a directory that exists. The data and config folders are left unmade, so
    // anything found in them later came from the client.
    std::filesystem::create_directories(tmp);
    auto run = RunProgram(VANTOR_CLIENT_EXE, {"--seconds", "120"},
                          {{"HOME", home.Path().string()},
                           {"XDG_DATA_HOME", data.string()},
                           {"XDG_CONFIG_HOME", config.string()},
                           {"TMPDIR", tmp.string()},
                           {"DISPLAY", std::nullopt},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"VANTOR_DATA_DIR", std::nullopt},
                           {"VANTOR_SERVICE_URL", std::nullopt},
                           {"VANTOR_CA_FILE", std::nullopt},
                           {"VANTOR_LOG_QUIET", "1"}},
                          180);
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    // The match ends at `tmp`, because the name of the folder made inside it is not known
    // beforehand.
    EXPECT_NE(run.Out.find("The tour plays in a throw-away data folder, " + tmp.string()),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("Nothing kept: the player Pilot"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Tour finished."), std::string::npos) << run.Out;
    EXPECT_FALSE(AnyEntry(data / "vantor"));
    EXPECT_FALSE(AnyEntry(config / "vantor"));
    EXPECT_FALSE(AnyEntry(tmp)) << "the throw-away folder stayed";
}

// The display variables are left alone here, so `--tour` asks for the tour explicitly, with or
// without a display.
TEST(Tour, InANamedDataFolderItSaysWhatItKeepsThere) {
    testing_support::TempDir dir;
    auto run = RunProgram(VANTOR_CLIENT_EXE,
                          {"--tour", "--data-dir", dir.Path().string(), "--seconds", "120"},
                          {{"VANTOR_SERVICE_URL", std::nullopt},
                           {"VANTOR_CA_FILE", std::nullopt},
                           {"VANTOR_LOG_QUIET", "1"}},
                          180);
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(
        run.Out.find("The tour keeps what it makes: a player's files in " + dir.Path().string()),
        std::string::npos)
        << run.Out;
    auto kept = run.Out.find("Kept: the player Pilot");
    // Without a match `kept` would be npos, and adding 17 to it would wrap round to 16 and cut out
    // unrelated text.
    ASSERT_NE(kept, std::string::npos) << run.Out;
    // "Kept: the player " is 17 characters long, so the cut starts at the P; five letters and four
    // digits make nine.
    std::string player = run.Out.substr(kept + 17, 9);  // "Pilot" and four digits
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / player)) << player;
}

}  // namespace
