/*
 * Checks, frame by frame, screenshots encoded from an offscreen render and a lens flare lit by an
 * audio source. The screenshot fixture attaches its renderer before it builds the scene, and its
 * two receivers record the delivered bytes and the order of the calls. Those tests set SaveImage,
 * step, and compare the decoded picture with what the renderer or camera reads back. The flare
 * fixture builds its scene when a test asks, then follows brightness and lifetime against game
 * time.
 */
#include "Harness.h"
#include "Pictures.h"
#include "engine/audio/AudioSource.h"
#include "engine/image/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Sprite.h"
#include "media/AudioLensFlareController.h"
#include "media/ScreenshotProcessor.h"

using namespace engine;

namespace {

class ScreenshotTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        renderer = Renderer::CreateOffscreen(320, 180);
        // Ends the setup here if no renderer could be made, before the pointer is used below.
        ASSERT_TRUE(renderer);
        renderer->AttachTo(Engine());
        LoadScene([this] {
            auto* o = SceneObject::Create("Main Camera");
            camera = o->AddComponent<Camera>();
            camera->Background = {0.1f, 0.3f, 0.5f, 1};
            shots = o->AddComponent<ScreenshotProcessor>();
            shots->onFinish.push_back(
                [this](const std::vector<std::uint8_t>& b) { first.push_back(b); });
            // Records how many captures the first receiver has stored by now: 1 if it ran before
            // this one, 0 if the order were reversed.
            shots->onFinish.push_back(
                [this](const std::vector<std::uint8_t>&) { order.push_back(first.size()); });
            auto* s = SceneObject::Create("Box")->AddComponent<Sprite>(Rect{100, 100, 400, 300});
            s->SetColor({1, 0.5f, 0, 1});
            SceneObject::Create("Text")
                ->AddComponent<Label>(Rect{600, 100, 600, 200}, "Capture")
                ->SetFontSize(80);
        });
    }
    void TearDown() override {
        // The renderer goes before the engine it is attached to, the reverse of the setup.
        renderer.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<Renderer> renderer;
    // The camera and the processor belong to their scene object; these pointers are good only
    // while the scene is loaded.
    Camera* camera = nullptr;
    ScreenshotProcessor* shots = nullptr;
    std::vector<std::vector<std::uint8_t>> first;
    std::vector<std::size_t> order;
};

TEST_F(ScreenshotTest, OneRequestGivesOneCaptureAfterTheNextRender) {
    Step(2);
    EXPECT_TRUE(first.empty());
    shots->SaveImage = true;
    Step();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(order, (std::vector<std::size_t>{1}));  // receivers in list order
    EXPECT_FALSE(shots->SaveImage);
    EXPECT_EQ(shots->Screenshot(), first[0]);
    // The request flag was cleared by the capture, so three more frames must add nothing.
    Step(3);
    EXPECT_EQ(first.size(), 1u);
}

TEST_F(ScreenshotTest, PngIsExactlyTheRenderedFrame) {
    shots->SaveImage = true;
    Step();
    ASSERT_EQ(first.size(), 1u);
    const auto& bytes = first[0];
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Makes sure there are eight bytes before std::equal reads that many.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_TRUE(std::equal(signature, signature + 8, bytes.begin()));
    auto png = DecodePng(bytes);
    ASSERT_TRUE(png);
    Image frame = renderer->ReadFrame();
    EXPECT_EQ(png->width, 320);
    EXPECT_EQ(png->height, 180);
    // PNG loses nothing, so the bytes must be equal. The conversion brings the decoded picture to
    // the three channels of the frame.
    EXPECT_EQ(png->Converted(PixelFormat::Rgb8).pixels, frame.pixels);
}

TEST_F(ScreenshotTest, JpegAndExrDecodeCloseToTheFrame) {
    shots->ScreenshotImageType = ScreenshotProcessor::ImageType::JPG;
    shots->SaveImage = true;
    Step();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_GE(first[0].size(), 2u);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(first[0][0], 0xFF);
    EXPECT_EQ(first[0][1], 0xD8);
    Image frame = renderer->ReadFrame();
    auto jpg = DecodeJpeg(first[0]);
    ASSERT_TRUE(jpg);
    // JPEG is lossy, so the test takes the mean difference over all channel values and allows less
    // than 4 of 255 levels.
    double sum = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i)
        sum += std::abs(int(frame.pixels[i]) - int(jpg->pixels[i]));
    EXPECT_LT(sum / frame.pixels.size(), 4.0);

    shots->ScreenshotImageType = ScreenshotProcessor::ImageType::EXR;
    shots->SaveImage = true;
    Step();
    ASSERT_EQ(first.size(), 2u);
    auto exr = DecodeExr(first[1]);
    ASSERT_TRUE(exr);
    // One level of difference is allowed for rounding between EXR's floating-point values and
    // 8-bit ones.
    EXPECT_LE(testing_support::MaxChannelDifference(*exr, frame), 1);
}

TEST_F(ScreenshotTest, AnUnknownTypeKeepsThePreviousBytes) {
    // A value outside the enum still completes the request: the error is logged, the receivers are
    // called and the flag is cleared. With no earlier capture, the bytes they get are empty.
    shots->ScreenshotImageType = ScreenshotProcessor::ImageType(7);
    shots->SaveImage = true;
    Step();
    EXPECT_TRUE(logs.Has(LogLevel::Error, "Unhandled image type!"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].empty());
    EXPECT_FALSE(shots->SaveImage);

    shots->ScreenshotImageType = ScreenshotProcessor::ImageType::PNG;
    shots->SaveImage = true;
    Step();
    auto png = first.back();
    // Now there is an earlier capture, so the receivers get the same PNG once more. The three
    // deliveries are empty, PNG, PNG.
    shots->ScreenshotImageType = ScreenshotProcessor::ImageType(-1);
    shots->SaveImage = true;
    Step();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[2], png);
    EXPECT_EQ(shots->Screenshot(), png);
}

TEST_F(ScreenshotTest, ASmallerCameraFillsTheLowerLeftOfAScreenSizedPicture) {
    camera->Viewport = {0.5f, 0.5f, 0.5f, 0.5f};  // the upper right quarter
    shots->SaveImage = true;
    Step();
    auto png = DecodePng(first.at(0));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 320);
    ASSERT_EQ(png->height, 180);
    // Just the camera's own area: 160 by 90 pixels, half of 320 by 180 each way.
    Image quarter = camera->ReadPixels();
    Image rgb = png->Converted(PixelFormat::Rgb8);
    for (int y = 0; y < 90; ++y) {
        // Lower half: the camera's rows, left half of the width; the rest is black.
        const std::uint8_t* got = rgb.Row(90 + y);
        EXPECT_EQ(0, std::memcmp(got, quarter.Row(y), 160 * 3)) << "row " << y;
        // Column 170 lies right of the 160 drawn columns, and the check below looks at the upper
        // half. The camera's background has no zero channel, so a 0 means nothing was drawn there.
        EXPECT_EQ(got[170 * 3], 0);
        EXPECT_EQ(rgb.Row(y)[10 * 3 + 2], 0);
    }
}

// ---- the flare ----

class FlareTest : public testing_support::EngineTest {
protected:
    // A source above the controller's object; the flare on the controller's object.
    void Build(bool sourceOn, float timer = 3.0f, bool withSource = true) {
        LoadScene([=, this] {
            auto* parent = SceneObject::Create("Engine sound");
            if (withSource) {
                source = parent->AddComponent<AudioSource>();
                source->SetEnabled(sourceOn);
            }
            auto* o = SceneObject::Create("Flare", parent);
            flare = o->AddComponent<LensFlare>(Rect{0, 0, 200, 200});
            controller = o->AddComponent<AudioLensFlareController>();
            controller->DestroyTimer = timer;
        });
    }
    AudioSource* source = nullptr;
    // A Ref turns false once its object is destroyed, which the tests wait for. The plain source
    // pointer would not show that.
    Ref<LensFlare> flare;
    Ref<AudioLensFlareController> controller;
};

TEST_F(FlareTest, LightsFadesAndGoes) {
    Build(true);
    Step();  // first frame: started and triggered
    ASSERT_TRUE(flare);
    EXPECT_TRUE(flare->Enabled());
    EXPECT_TRUE(controller->Triggered());
    // Build never sets AudioTrigger; the controller has found the source on the parent object by
    // itself.
    EXPECT_EQ(controller->AudioTrigger.Get(), source);
    EXPECT_FLOAT_EQ(flare->Brightness, 1.0f);
    // Full brightness for DestroyTimer - 1 seconds.
    RunUntil([&] { return controller->GetDimmer; }, 5.0f);
    // DestroyTimer is 3, so the fade starts at 3 - 1 = 2 seconds, give or take two and a half
    // frames.
    EXPECT_NEAR(Time::GameTime(), 2.0, 2.5 * DT);
    EXPECT_GT(flare->Brightness, 0.8f);
    // Then 10 units a second, not held at 0.
    float before = flare->Brightness;
    Step(6);
    // Six frames take off 60 * DT in all. The start value is read, not assumed to be 1, because
    // the fade may have begun in the frame that set GetDimmer.
    EXPECT_NEAR(flare->Brightness, before - 10 * 6 * DT, 1e-3);
    RunUntil([&] { return !flare; }, 5.0f);
    EXPECT_FALSE(controller);
    EXPECT_NEAR(Time::GameTime(), 3.0, 2.5 * DT);
}

TEST_F(FlareTest, TheTriggerRunsOnce) {
    Build(true);
    Step();
    std::size_t routines = controller->RunningRoutines();
    // Two routines run once the trigger has fired; a trigger that fired again would raise the
    // count.
    EXPECT_EQ(routines, 2u);
    Step(30);  // the source stays on
    EXPECT_EQ(controller->RunningRoutines(), routines);
}

TEST_F(FlareTest, ATimerOfOneFadesAtOnce) {
    // 1 - 1 leaves no time at full brightness, yet the object still goes at 1 second, as the last
    // check shows.
    Build(true, 1.0f);
    Step(2);  // a wait of no time still lasts into the next frame
    EXPECT_TRUE(controller->GetDimmer);
    Step();
    EXPECT_LT(flare->Brightness, 1.0f);
    RunUntil([&] { return !controller; }, 3.0f);
    EXPECT_NEAR(Time::GameTime(), 1.0, 2.5 * DT);
}

TEST_F(FlareTest, WaitsForTheSourceAndNeverTriggersWithoutOne) {
    Build(false);
    Step(60);
    EXPECT_FALSE(flare->Enabled());
    EXPECT_FALSE(controller->Triggered());
    source->SetEnabled(true);
    Step();
    EXPECT_TRUE(flare->Enabled());

    Build(true, 3.0f, false);
    Step(240);
    // The controller must still exist: without a trigger its destroy timer does not count down.
    ASSERT_TRUE(controller);
    EXPECT_FALSE(controller->Triggered());
    EXPECT_FALSE(flare->Enabled());
}

}  // namespace
