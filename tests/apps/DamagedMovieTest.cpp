// The real program on a copy of the content folder whose login movie is damaged: the login
// screen must come up behind it, not a black picture.
#include <gtest/gtest.h>

#include <filesystem>

#include "Files.h"
#include "Harness.h"
#include "Program.h"
#include "engine/image/Image.h"

namespace {

using testing_support::RunProgram;

struct Damage {
    const char* name;
    long keep;  // bytes of the movie kept; -1: the file removed
};

class DamagedLoginMovie : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedLoginMovie, LeavesTheLoginScreenShown) {
    testing_support::TempDir dir;
    const auto content = dir.Path() / "content";
    std::filesystem::copy(VANTOR_DEFAULT_CONTENT_DIR, content,
                          std::filesystem::copy_options::recursive);
    const auto movie = content / "StreamingAssets/CompanyLogo.mp4";
    if (GetParam().keep < 0)
        std::filesystem::remove(movie);
    else
        testing_support::WriteBytes(
            movie, testing_support::ReadBytes(movie).substr(0, std::size_t(GetParam().keep)));
    const auto script = dir.Path() / "wait.txt";
    testing_support::WriteBytes(script, "wait 3 s\nscreenshot login.png\n");

    auto run = RunProgram(VANTOR_CLIENT_EXE,
                          {"--data-dir", (dir.Path() / "data").string(), "--headless", "--script",
                           script.string(), "--screenshots", dir.Path().string()},
                          {{"VANTOR_CONTENT_DIR", content.string()},
                           {"VANTOR_SERVICE_URL", std::nullopt},
                           {"VANTOR_LOG_QUIET", "1"}},
                          120);
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;

    auto bytes = testing_support::ReadBytes(dir.Path() / "login.png");
    auto picture = engine::DecodePng(engine::Bytes(bytes.begin(), bytes.end()));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->format, engine::PixelFormat::Rgba8);
    // The login menu's panel, texts and buttons light a good part of the picture.
    std::size_t lit = 0, pixels = picture->pixels.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        const auto* p = &picture->pixels[i * 4];
        if (p[0] + p[1] + p[2] > 60) ++lit;
    }
    EXPECT_GT(lit, pixels / 10) << "the login screen is black";
}

INSTANTIATE_TEST_SUITE_P(Movies, DamagedLoginMovie,
                         ::testing::Values(Damage{"missing", -1}, Damage{"empty", 0},
                                           Damage{"cutShort", 7870}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
