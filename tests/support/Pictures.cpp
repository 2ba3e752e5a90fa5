/*
 * Compares a rendered picture with a stored PNG and leaves evidence when they differ. Both sides
 * are brought to 8-bit RGB first, so alpha plays no part. MatchesReference either rewrites the
 * reference and succeeds, or compares pixel by pixel while building a difference image. Every
 * failed comparison, a missing reference included, ends in the same block, which saves the actual
 * picture and names the saved files in the message.
 */
#include "Pictures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testing_support {
namespace {
bool Write(const std::filesystem::path& p, const engine::Bytes& bytes) {
    std::error_code ec;
    // An error here is not reported by itself: if the folder is missing the stream fails to open,
    // and the result is false.
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}
}  // namespace

int MaxChannelDifference(const engine::Image& a0, const engine::Image& b0) {
    // 8-bit channels differ by at most 255, so 256 marks pictures that can't be compared and
    // exceeds any real difference.
    if (a0.width != b0.width || a0.height != b0.height) return 256;
    auto a = a0.Converted(engine::PixelFormat::Rgb8), b = b0.Converted(engine::PixelFormat::Rgb8);
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

::testing::AssertionResult MatchesReference(const engine::Image& actual0,
                                            const std::string& referencePath, int tolerance) {
    const auto actual = actual0.Converted(engine::PixelFormat::Rgb8);
    const std::filesystem::path ref =
        std::filesystem::path(VANTOR_TESTS_DIR) / (referencePath + ".png");
    const char* update = std::getenv("VANTOR_UPDATE_REFERENCES");
    // Only the exact value "1" switches to writing; "0" or an empty value still compares.
    if (update && std::string(update) == "1") {
        if (!Write(ref, engine::EncodePng(actual)))
            return ::testing::AssertionFailure() << "couldn't write " << ref;
        return ::testing::AssertionSuccess() << "reference written";
    }
    auto expected = engine::LoadPng(ref.string());
    std::string msg;
    int worst = 256;
    engine::Image diff;
    if (!expected) {
        msg = "no reference picture " + ref.string() + " (VANTOR_UPDATE_REFERENCES=1 writes it)";
    } else if (expected->width != actual.width || expected->height != actual.height) {
        msg = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
              " differs from the reference's " + std::to_string(expected->width) + "x" +
              std::to_string(expected->height);
    } else {
        auto e = expected->Converted(engine::PixelFormat::Rgb8);
        diff = engine::Image(actual.width, actual.height, engine::PixelFormat::Rgb8);
        worst = 0;
        int bad = 0;
        // Three bytes make one pixel, and its worst channel decides. With a tolerance of 12,
        // differences of 3, 15 and 0 give d = 15, so the pixel counts once as bad; a difference of
        // exactly 12 still passes.
        for (std::size_t i = 0; i < e.pixels.size(); i += 3) {
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(int(e.pixels[i + c]) - int(actual.pixels[i + c])));
            worst = std::max(worst, d);
            if (d > tolerance) ++bad;
            // Differences show red on a dimmed copy of the reference.
            diff.pixels[i] = std::uint8_t(d > tolerance ? 255 : e.pixels[i] / 4);
            diff.pixels[i + 1] = std::uint8_t(e.pixels[i + 1] / 4);
            diff.pixels[i + 2] = std::uint8_t(e.pixels[i + 2] / 4);
        }
        // Success returns before anything is written, so picture-failures only gets files from
        // failed comparisons.
        if (worst <= tolerance) return ::testing::AssertionSuccess();
        msg = std::to_string(bad) + " pixels differ by more than " + std::to_string(tolerance) +
              " (largest difference " + std::to_string(worst) + ")";
    }
    // Slashes become underscores so that all results lie in one flat folder:
    // "engine/reference/text" gives "engine_reference_text.actual.png".
    std::string name = referencePath;
    for (auto& ch : name)
        if (ch == '/') ch = '_';
    auto dir = std::filesystem::current_path() / "picture-failures";
    auto actualPath = dir / (name + ".actual.png");
    Write(actualPath, engine::EncodePng(actual));
    msg += "; actual picture: " + actualPath.string();
    // The difference image exists only if the sizes matched; it is still empty for a missing
    // reference or a different size.
    if (!diff.Empty()) {
        auto diffPath = dir / (name + ".diff.png");
        Write(diffPath, engine::EncodePng(diff));
        msg += ", difference: " + diffPath.string();
    }
    return ::testing::AssertionFailure() << referencePath << ": " << msg;
}

}  // namespace testing_support
