/*
 * Builds small synthetic pictures in memory, pushes them through the PNG, JPEG and EXR encoders
 * and back through the matching decoders, and compares the pixels. How strict the comparison is
 * depends on the format: PNG must match byte for byte, JPEG only on average, EXR to within one
 * step per channel. A last test feeds junk, a falsified header and empty images, and expects an
 * empty result and a log line instead of a crash.
 */
#include <gtest/gtest.h>

#include "Pictures.h"
#include "engine/core/Log.h"
#include "engine/image/Image.h"

using namespace engine;

namespace {

// A picture with smooth gradients and hard edges, like a rendered frame.
Image TestPicture(int w, int h, PixelFormat f) {
    Image img(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.Row(y) + x * img.Channels();
            // Dividing by w - 1 lets the last column reach 255: in a 97 wide picture x = 96 gives
            // 96 * 255 / 96. Width and height must therefore be at least 2.
            p[0] = std::uint8_t(x * 255 / (w - 1));
            p[1] = std::uint8_t(y * 255 / (h - 1));
            // Square tiles of 16 pixels that alternate between 200 and 40, which gives the hard
            // edges.
            p[2] = (x / 16 + y / 16) % 2 ? 200 : 40;
            if (f == PixelFormat::Rgba8) p[3] = std::uint8_t(255 - x % 256);
        }
    return img;
}

TEST(ImageTest, PngRoundTripsExactly) {
    for (PixelFormat f : {PixelFormat::Rgb8, PixelFormat::Rgba8}) {
        Image img = TestPicture(97, 61, f);
        Bytes png = EncodePng(img);
        ASSERT_GE(png.size(), 8u);
        const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
        auto back = DecodePng(png);
        ASSERT_TRUE(back);
        // The decoder returns four channels even for an RGB file, so the picture goes back to its
        // own format before the exact comparison.
        EXPECT_EQ(back->format, PixelFormat::Rgba8);
        EXPECT_EQ(back->Converted(f).pixels, img.pixels);
    }
}

TEST(ImageTest, JpegStartsWithTheMarkerAndDecodesClose) {
    Image img = TestPicture(128, 72, PixelFormat::Rgb8);
    Bytes jpg = EncodeJpeg(img);
    ASSERT_GE(jpg.size(), 4u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    EXPECT_EQ(jpg[jpg.size() - 2], 0xFF);
    EXPECT_EQ(jpg[jpg.size() - 1], 0xD9);
    auto back = DecodeJpeg(jpg);
    ASSERT_TRUE(back);
    // Quality 75 over hard checker edges: the average error is small, single pixels vary more.
    double sum = 0;
    // Bytes are paired by index, which lines the channels up only while the decoder returns the
    // same three-channel layout as the source.
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        sum += std::abs(int(img.pixels[i]) - int(back->pixels[i]));
    EXPECT_LT(sum / img.pixels.size(), 6.0);
    EXPECT_LT(EncodeJpeg(img, 40).size(), jpg.size()) << "lower quality, fewer bytes";
    EXPECT_GT(EncodeJpeg(img, 95).size(), jpg.size());
}

TEST(ImageTest, ExrHoldsHalfFloatRgb) {
    Image img = TestPicture(40, 30, PixelFormat::Rgba8);
    Bytes exr = EncodeExr(img);
    ASSERT_GE(exr.size(), 4u);
    EXPECT_EQ((std::vector<std::uint8_t>(exr.begin(), exr.begin() + 4)),
              (std::vector<std::uint8_t>{0x76, 0x2F, 0x31, 0x01}));
    auto back = DecodeExr(exr);
    ASSERT_TRUE(back);
    // The 8-bit values pass through half floats and back, so rounding may move a channel by one
    // step.
    EXPECT_LE(testing_support::MaxChannelDifference(*back, img), 1);
}

TEST(ImageTest, BadInputIsAnErrorNotACrash) {
    LogCapture logs;
    const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(DecodePng(junk, sizeof junk));
    EXPECT_FALSE(DecodeJpeg(junk, sizeof junk));
    EXPECT_FALSE(DecodeExr(junk, sizeof junk));
    // A header that claims a huge picture is refused before anything is allocated.
    Bytes png = EncodePng(TestPicture(8, 8, PixelFormat::Rgb8));
    // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type,
    // so it starts at offset 16, high byte first. A width of 8 becomes 0x7F000008, about 2.1
    // billion.
    png[16] = 0x7F;  // width's high byte
    EXPECT_FALSE(DecodePng(png));
    EXPECT_TRUE(EncodePng(Image{}).empty());
    EXPECT_TRUE(EncodeJpeg(Image{}).empty());
    EXPECT_TRUE(EncodeExr(Image{}).empty());
    EXPECT_TRUE(logs.HasSubstring("PNG decoding failed"));
    EXPECT_TRUE(logs.HasSubstring("JPEG decoding failed"));
    EXPECT_TRUE(logs.HasSubstring("EXR decoding failed"));
}

}  // namespace
