// The timed mini-game in the real program: reached through the arena's door by a scenario and
// played to the end with a fixed seed, its time then listed in the arena's high-score menu.
#include <gtest/gtest.h>

#include "Files.h"
#include "Harness.h"
#include "Program.h"
#include "engine/image/Image.h"

namespace {

TEST(Scenario, TheMathTimedTestIsPlayedToTheEndAndItsTimeIsListed) {
    testing_support::TempDir dir;
    auto run = testing_support::RunProgram(
        VANTOR_CLIENT_EXE,
        // The answers in the script are the ones this seed's questions want.
        {"--seed", "2026", "--data-dir", (dir.Path() / "data").string(), "--headless",
         "--skip-intro", "--script",
         std::string(VANTOR_TESTS_DIR) + "/apps/scenarios/math-timed-test.txt", "--screenshots",
         dir.Path().string(), "--seconds", "240"},
        {{"VANTOR_SERVICE_URL", std::nullopt}, {"VANTOR_LOG_QUIET", "1"}}, 300);
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("Scenario finished: 4 screenshots."), std::string::npos) << run.Out;
    for (const char* shot :
         {"instructions.png", "question.png", "finished.png", "highscores.png"}) {
        auto bytes = testing_support::ReadBytes(dir.Path() / shot);
        auto picture =
            engine::DecodePng(engine::Bytes(bytes.begin(), bytes.end())).value_or(engine::Image{});
        EXPECT_EQ(picture.width, 1280) << shot;
    }
}

}  // namespace
