#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "Harness.h"
#include "engine/audio/AudioMixer.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

// The colours of the test clip's ten frames (10 frames a second), as scripts/make-media makes them.
constexpr std::uint32_t COLOURS[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0x00ffff,
                                     0xff00ff, 0xffffff, 0x808080, 0xff8000, 0x000000};
constexpr float STEP = 0.05f;  // two game frames per movie frame

std::filesystem::path TestClip() {
    return std::filesystem::path(VANTOR_TEST_MEDIA_DIR) / "colours.mp4";
}

// Index of the colour the picture shows in its centre, or -1 when it is none of them.
int ColourShown(const VideoPicture* picture) {
    if (!picture || picture->rgba.empty()) return -1;
    const std::size_t at =
        (std::size_t(picture->height / 2) * picture->width + picture->width / 2) * 4;
    for (int i = 0; i < 10; ++i) {
        int r = (COLOURS[i] >> 16) & 255, g = (COLOURS[i] >> 8) & 255, b = COLOURS[i] & 255;
        if (std::abs(picture->rgba[at] - r) <= 8 && std::abs(picture->rgba[at + 1] - g) <= 8 &&
            std::abs(picture->rgba[at + 2] - b) <= 8)
            return i;
    }
    return -2;
}

class VideoTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AudioMixer::Reset();
        LoadScene([] {});
        player = SceneObject::Create("Movie")->AddComponent<VideoPlayer>();
        player->PlayOnStart = false;
        player->AddEndReached([this](VideoPlayer&) { ++ends; });
        player->AddErrorReceived(
            [this](VideoPlayer&, const std::string& m) { errors.push_back(m); });
    }
    void TearDown() override {
        EngineTest::TearDown();
        // Stopped decoders end on their own; wait for them so nothing outlives the test.
        EXPECT_TRUE(VideoDecoder::WaitForWorkers(10.0));
        AudioMixer::Reset();
    }
    // One game frame, after the frame it will show has been decoded.
    void StepShown(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(player->WaitForFrame(STEP));
            Step(1, STEP);
        }
    }
    void Start(const std::filesystem::path& file) {
        player->SetClip(VideoClip::FromFile(file));
        player->Prepare();
        ASSERT_TRUE(player->WaitUntilPrepared());
        // Called between frames, Play counts as part of the last one: the next frame is at STEP.
        player->Play();
    }

    VideoPlayer* player = nullptr;
    int ends = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoTest, ShowsFrameNAtTimeTAndStopsAtItsEnd) {
    Start(TestClip());
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(player->Width(), 64);
    EXPECT_EQ(player->Height(), 48);
    EXPECT_DOUBLE_EQ(player->FrameRate(), 10.0);
    for (int step = 1; step <= 19; ++step) {
        StepShown();
        const double t = step * double(STEP);
        SCOPED_TRACE("t = " + std::to_string(t));
        const int expected = int(std::floor(t * 10 + 1e-6));
        EXPECT_NEAR(player->Time(), t, 1e-4);
        EXPECT_EQ(player->Frame(), expected);
        EXPECT_EQ(ColourShown(player->Picture()), expected);
        EXPECT_TRUE(player->IsPlaying());
    }
    EXPECT_EQ(ends, 0);
    StepShown();  // t = 1.0: the end of the last frame
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_NEAR(player->Length(), 1.0, 1e-6);
    // The last frame stays on show, and nothing more happens.
    EXPECT_EQ(ColourShown(player->Picture()), 9);
    Step(20, STEP);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(errors.empty());
    // Play again starts from the beginning.
    player->Play();
    ASSERT_TRUE(player->WaitUntilPrepared());
    StepShown(3);
    EXPECT_EQ(ColourShown(player->Picture()), 1);
}

TEST_F(VideoTest, LoopsWhenAsked) {
    player->SetLooping(true);
    Start(TestClip());
    StepShown(20 + 20 + 5);  // 2.25 s of game time: two ends, then a quarter second in
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_NEAR(player->Time(), 0.25, 1e-4);
    EXPECT_EQ(ColourShown(player->Picture()), 2);
    // Looping turned off in the third pass ends it at its end.
    player->SetLooping(false);
    StepShown(15);
    EXPECT_EQ(ends, 3);
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(VideoTest, PauseHoldsThePictureAndTheTime) {
    Start(TestClip());
    StepShown(7);  // 0.35 s
    player->Pause();
    EXPECT_TRUE(player->IsPaused());
    Step(40, STEP);
    EXPECT_NEAR(player->Time(), 0.35, 1e-4);
    EXPECT_EQ(ColourShown(player->Picture()), 3);
    player->Play();
    StepShown(2);
    EXPECT_NEAR(player->Time(), 0.45, 1e-4);
    EXPECT_EQ(ColourShown(player->Picture()), 4);
    // Stop drops the picture and the time.
    player->Stop();
    EXPECT_FALSE(player->Picture());
    EXPECT_EQ(player->Time(), 0.0);
    EXPECT_FALSE(player->IsPrepared());
}

TEST_F(VideoTest, FramesFollowTheGameClockAndItsScale) {
    Start(TestClip());
    Time::SetScale(2.0f);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(player->WaitForFrame(2 * STEP));
        Step(1, STEP);
    }
    Time::SetScale(1.0f);
    EXPECT_NEAR(player->Time(), 0.3, 1e-4);
    EXPECT_EQ(ColourShown(player->Picture()), 3);
}

TEST_F(VideoTest, UnreadableFilesEndWithTheErrorNotification) {
    // The first part of the test clip (its index is at the end), noise, an empty and no file.
    std::ifstream in(TestClip(), std::ios::binary);
    std::string clip((std::istreambuf_iterator<char>(in)), {});
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    const std::pair<const char*, std::string> files[] = {
        {"cut.mp4", clip.substr(0, clip.size() / 2)},
        {"noise.mp4", noise},
        {"empty.mp4", ""},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::ofstream(DataDir() / name, std::ios::binary) << bytes;
        errors.clear();
        player->SetClip(VideoClip::FromFile(DataDir() / name));
        player->Play();
        player->WaitUntilPrepared();
        EXPECT_TRUE(RunUntil([&] { return !errors.empty(); }, 10.0f)) << "no error notification";
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_FALSE(errors[0].empty());
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_FALSE(player->Picture());
    }
    errors.clear();
    player->SetUrl((DataDir() / "missing.mp4").string());
    player->SetSource(VideoSource::Url);
    player->Play();
    player->WaitUntilPrepared();
    ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }, 10.0f));
    EXPECT_EQ(errors[0], "No such file or directory");
    EXPECT_EQ(ends, 0);
}

TEST_F(VideoTest, TheSoundTrackGoesThroughTheMixer) {
    AudioMixer::SetDrivenByHand(true);
    auto* sound = player->Owner().AddComponent<AudioSource>();
    sound->Output = AudioGroup::Music;
    Start(TestClip());
    // The whole file decoded: a second of tone waits in the stream.
    ASSERT_TRUE(player->WaitForFrame(2.0));
    std::vector<float> out(4800 * 2);
    ASSERT_TRUE(AudioMixer::Pull(out.data(), 4800));
    double sum = 0;
    for (float s : out) sum += double(s) * s;
    EXPECT_NEAR(std::sqrt(sum / double(out.size())), 0.354, 0.05);  // a -6 dB sine
    // The music level applies to it.
    AudioMixer::SetFloat("MusicVol", -80.0f);
    ASSERT_TRUE(AudioMixer::Pull(out.data(), 4800));
    for (float s : out) ASSERT_EQ(s, 0.0f);
}

}  // namespace
