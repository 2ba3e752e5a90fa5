// What the client does before it starts anything, with settings it can't run with.
#include <gtest/gtest.h>

#include "Files.h"
#include "Harness.h"
#include "Program.h"

namespace {

using testing_support::RunProgram;

// One typo would otherwise drop the chosen service address and start the embedded service.
TEST(ClientStartup, ABrokenSettingsFileStopsTheClientNamingFileAndLine) {
    testing_support::TempDir dir;
    auto file = dir.Path() / "settings.toml";
    testing_support::WriteBytes(file,
                                "ServiceBaseUrl = \"https://play.example.org\"\n\nCaFile = /etc\n");
    auto run = RunProgram(VANTOR_CLIENT_EXE, {"--data-dir", dir.Path().string(), "--seconds", "5"},
                          {{"VANTOR_LOG_QUIET", std::nullopt},
                           {"VANTOR_LOG_LEVEL", std::nullopt},
                           {"VANTOR_SERVICE_URL", std::nullopt}});
    EXPECT_EQ(run.ExitCode, 2) << run.Out << run.Err;
    EXPECT_NE(run.Err.find(file.string() + " has an error at line 3"), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "service"));
}

}  // namespace
