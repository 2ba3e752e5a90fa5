/*
 * Checks the audio code by the numbers it puts out: levels, playback times, decoded files,
 * converted formats and streams. The mixer is static state shared by all tests, so the AudioTest
 * fixture resets it on both sides of each test and has it driven by hand: sound then moves on only
 * when a test pulls frames. Two tests leave that mode, one for mixing in the frame loop and one
 * for a real device's thread. Clips of a constant value make a level readable from a single
 * sample, while sines serve decoding and conversion, judged by RMS or peak. The conversion tests
 * need neither scene nor mixer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>

#include "Harness.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConvert.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

// Frames per second. A frame is one sample for each side, so buffers of floats are twice as long
// as their frame count, and frame i starts at index 2 * i.
constexpr int RATE = AudioMixer::SampleRate;

// A clip of one constant sample value on both sides, so a level reads straight off the output.
AudioClipRef Constant(float value, float seconds) {
    // The length is cut to whole frames before it is doubled, so the buffer never ends in half a
    // frame. At 48 kHz, 0.25 s gives 12000 frames and 24000 floats.
    return AudioClip::FromSamples("constant",
                                  std::vector<float>(std::size_t(seconds * RATE) * 2, value));
}

std::vector<float> Pull(std::size_t frames) {
    std::vector<float> out(frames * 2);
    // The mixer refuses a pull while a device does the mixing. The check reports that, since the
    // buffer's initial zeros could otherwise pass for silence.
    EXPECT_TRUE(AudioMixer::Pull(out.data(), frames));
    return out;
}

// Taken over both sides together. A constant c gives |c| and a sine of amplitude a gives a / √2,
// the two results the tests compare with. The empty case avoids dividing zero by zero.
double Rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples) sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// A 16-bit mono WAV file of a sine, written by hand.
void WriteWav(const std::filesystem::path& file, int rate, float seconds, float amplitude) {
    const std::uint32_t frames = std::uint32_t(rate * seconds);
    std::ofstream out(file, std::ios::binary);
    // Numbers go out in the machine's own byte order, which is the one WAV asks for on a
    // little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus two
    // bytes a frame. Half a second at 22050 Hz is 11025 frames, so 22050 bytes of data and a size
    // of 22086.
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    // The format chunk is 16 bytes long: PCM, one channel, the rate, the bytes per second, the
    // bytes per frame and the bits per sample. The bytes per second and per frame follow from
    // 16-bit mono, so another layout would have to change them together.
    u32(16);
    u16(1);
    u16(1);
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i)
        u16(std::uint16_t(std::int16_t(
            std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * 440 * i / rate)))));
}

class AudioTest : public EngineTest {
protected:
    // Driven by hand, the mixer is not advanced by the frame loop, so Step and Pull can be used in
    // the same test without sound moving twice.
    void SetUp() override {
        EngineTest::SetUp();
        AudioMixer::Reset();
        AudioMixer::SetDrivenByHand(true);
    }
    // The mixer is reset last, so nothing the base class's teardown does to it carries over into
    // the next test.
    void TearDown() override {
        EngineTest::TearDown();
        AudioMixer::Reset();
    }
    // The source belongs to its scene object, so the pointer is good only while that object lives.
    // Nothing sounds until the test calls Play, and the clip may be null.
    AudioSource* MakeSource(AudioClipRef clip, AudioGroup group = AudioGroup::Master) {
        auto* source = SceneObject::Create("Sound")->AddComponent<AudioSource>();
        source->Clip = std::move(clip);
        source->Output = group;
        return source;
    }
};

TEST_F(AudioTest, GroupLevelsScaleTheMixedSamples) {
    ASSERT_FALSE(AudioMixer::HasDevice());
    struct Case {
        const char* parameter;
        AudioGroup group;
        float decibels;
        float expected;  // of a constant 0.5 source
    };
    // -15 dB is a factor of 10^(-15/20) = 0.177828. By the same formula -80 dB would leave 0.00005
    // of the 0.5 source, but the bottom of the scale has to be exact silence, which the separate
    // check for 0.0 demands. The MasterVol rows show that the master level also scales the effects
    // group.
    const Case cases[] = {
        {"MusicVol", AudioGroup::Music, 0.0f, 0.5f},
        {"MusicVol", AudioGroup::Music, -15.0f, 0.5f * 0.177828f},
        {"MusicVol", AudioGroup::Music, -80.0f, 0.0f},
        {"SoundEffectsVol", AudioGroup::Effects, -15.0f, 0.5f * 0.177828f},
        {"SoundEffectsVol", AudioGroup::Effects, -80.0f, 0.0f},
        {"MasterVol", AudioGroup::Effects, -80.0f, 0.0f},
        {"MasterVol", AudioGroup::Master, -15.0f, 0.5f * 0.177828f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " " + std::to_string(c.decibels));
        // A level set by one case would scale the next, so each starts from a reset mixer.
        AudioMixer::Reset();
        auto* source = MakeSource(Constant(0.5f, 1.0f), c.group);
        source->Play();
        // The source is already playing, so the level has to reach a running voice and not only
        // those started later.
        ASSERT_TRUE(AudioMixer::SetFloat(c.parameter, c.decibels));
        // 1 is no level in the table, so a GetFloat that returned true without writing would be
        // noticed.
        float read = 1;
        ASSERT_TRUE(AudioMixer::GetFloat(c.parameter, read));
        EXPECT_EQ(read, c.decibels);
        // A tenth of a second from a one-second clip: the end is not reached, and no silence
        // lowers the RMS. The very first sample must already have the full level.
        auto out = Pull(4800);
        EXPECT_NEAR(out[0], c.expected, 1e-5);
        EXPECT_NEAR(Rms(out), c.expected, 1e-5);
        if (c.expected == 0.0f) EXPECT_EQ(Rms(out), 0.0);
        DestroyNow(&source->Owner());
    }
    // The music level leaves the effects alone.
    AudioMixer::Reset();
    AudioMixer::SetFloat("MusicVol", -80.0f);
    MakeSource(Constant(0.25f, 1.0f), AudioGroup::Effects)->Play();
    EXPECT_NEAR(Pull(480)[10], 0.25f, 1e-6);
    // An unknown parameter is reported by the return value.
    EXPECT_FALSE(AudioMixer::SetFloat("NoSuchVol", 0.0f));
}

TEST_F(AudioTest, SourcesAddUpAndFollowTheirVolume) {
    LoadScene([] {});
    auto* a = MakeSource(Constant(0.25f, 1.0f));
    auto* b = MakeSource(Constant(0.125f, 1.0f));
    a->Play();
    b->Play();
    EXPECT_NEAR(Pull(100)[0], 0.375f, 1e-6);
    // A volume set on the field reaches the mixer with the next frame.
    b->Volume = 0.0f;
    // Volume is a plain field, so assigning it tells the mixer nothing; the source hands the value
    // over during the step.
    Step();
    EXPECT_NEAR(Pull(100)[0], 0.25f, 1e-6);
    // Loud sources are held to full scale rather than wrapping.
    a->Clip = Constant(0.75f, 1.0f);
    b->Volume = 1.0f;
    b->Clip = Constant(0.75f, 1.0f);
    a->Play();
    b->Play();
    // 0.75 + 0.75 is 1.5, which is held at exactly 1.0.
    EXPECT_EQ(Pull(100)[0], 1.0f);
}

// The clip has 24000 frames. Two pulls of 4800 play 0.2 s, and the one made while paused plays
// nothing, so 0.3 s or 14400 frames remain for the long pull.
TEST_F(AudioTest, PlaybackTimeAndEndComeFromTheMixedSamples) {
    LoadScene([] {});
    auto* source = MakeSource(Constant(0.5f, 0.5f));
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    // Frames of the game alone do not move a sound that nothing mixes.
    Step(30);
    EXPECT_EQ(source->PlaybackTime(), 0.0f);
    Pull(RATE / 10);
    EXPECT_NEAR(source->PlaybackTime(), 0.1f, 1e-6);
    // Pausing holds the time and silences the output.
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(Rms(Pull(RATE / 10)), 0.0);
    EXPECT_NEAR(source->PlaybackTime(), 0.1f, 1e-6);
    source->UnPause();
    Pull(RATE / 10);
    EXPECT_NEAR(source->PlaybackTime(), 0.2f, 1e-6);
    // The clip ends exactly where its samples do; the rest of the buffer is silence.
    auto out = Pull(RATE / 2);
    EXPECT_FALSE(source->IsPlaying());
    // The last frame that sounds is number 14399, so its left sample is at 14400 * 2 - 2; the
    // sample after that frame is already silent.
    EXPECT_NEAR(out[std::size_t(RATE * 0.3) * 2 - 2], 0.5f, 1e-6);
    EXPECT_EQ(out[std::size_t(RATE * 0.3) * 2], 0.0f);
    EXPECT_EQ(AudioMixer::VoiceCount(), 0u);
    // Playing again starts from the beginning.
    source->Play();
    Pull(RATE / 10);
    EXPECT_NEAR(source->PlaybackTime(), 0.1f, 1e-6);
    // Play was called twice. Pausing and resuming do not add to the count.
    EXPECT_EQ(source->PlayCount(), 2);
}

TEST_F(AudioTest, WithoutADeviceTheFrameLoopMixesInRealTime) {
    LoadScene([] {});
    AudioMixer::SetDrivenByHand(false);
    auto* source = MakeSource(Constant(0.5f, 0.25f));
    source->Play();
    Time::SetScale(2.0f);  // sound runs on real time, whatever the game's speed
    // Six frames of 1/60 s are 0.1 s of sound; had the time scale been applied, it would read 0.2.
    Step(6, 1.0f / 60);
    EXPECT_NEAR(source->PlaybackTime(), 0.1f, 1e-4);
    EXPECT_TRUE(source->IsPlaying());
    // Six and nine frames make 15, or 0.25 s, just the clip's length.
    Step(9, 1.0f / 60);
    EXPECT_FALSE(source->IsPlaying());
    // The scale is global, so it is put back.
    Time::SetScale(1.0f);
}

TEST_F(AudioTest, LoopStopAndDisable) {
    LoadScene([] {});
    auto* source = MakeSource(Constant(0.5f, 0.25f));
    source->Loop = true;
    source->Play();
    Pull(RATE * 3 / 5);  // 2.4 passes
    EXPECT_TRUE(source->IsPlaying());
    // 28800 frames pulled, less two whole passes of 12000, leave 4800, which is 0.1 s into the
    // third. The time starts again with each pass.
    EXPECT_NEAR(source->PlaybackTime(), 0.1f, 1e-5);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(Rms(Pull(480)), 0.0);
    // A source whose object is switched off stops.
    source->Play();
    source->Owner().SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(Rms(Pull(480)), 0.0);
    // Without a clip, Play does nothing and counts.
    auto* empty = MakeSource(nullptr);
    empty->Play();
    EXPECT_FALSE(empty->IsPlaying());
    // The count goes by calls to Play, whether or not anything sounds.
    EXPECT_EQ(empty->PlayCount(), 1);
}

TEST_F(AudioTest, OnADeviceTheAudioThreadMixes) {
    // A machine without a sound card gets SDL's dummy driver: its audio thread still runs.
    ASSERT_TRUE(AudioMixer::OpenDevice());
    EXPECT_TRUE(AudioMixer::HasDevice());
    EXPECT_FALSE(AudioMixer::DriverName().empty());
    std::vector<float> out(64);
    EXPECT_FALSE(AudioMixer::Pull(out.data(), 32));  // the device's thread does the mixing
    LoadScene([] {});
    auto* source = MakeSource(Constant(0.5f, 0.05f));
    source->Play();
    // The audio thread runs by the wall clock, so the wait does too. 20 s is a generous bound for
    // a clip of 0.05 s on a busy machine.
    EXPECT_TRUE(RunUntilReal([&] { return !source->IsPlaying(); }, 20.0));
    // After the end the time stays at the clip's length and does not go back to zero.
    EXPECT_NEAR(source->PlaybackTime(), 0.05f, 1e-4);
    AudioMixer::CloseDevice();
    EXPECT_FALSE(AudioMixer::HasDevice());
}

TEST_F(AudioTest, ClipsDecodeFromOggAndWav) {
    std::string error;
    auto ogg = AudioClip::Load(std::filesystem::path(VANTOR_TEST_MEDIA_DIR) / "tone.ogg", &error);
    ASSERT_TRUE(ogg) << error;
    // One second of a -6 dB sine, resampled from 44.1 kHz mono to 48 kHz stereo.
    EXPECT_NEAR(ogg->Length(), 1.0f, 0.01f);
    std::vector<float> samples(ogg->Samples(), ogg->Samples() + ogg->Frames() * 2);
    // -6 dB is an amplitude of 10^(-6/20) = 0.501, so the RMS should be about 0.354.
    EXPECT_NEAR(Rms(samples), 0.501 / std::sqrt(2.0), 0.02);
    // Indices 1000 and 1001 are the two sides of frame 500.
    EXPECT_EQ(samples[1000], samples[1001]);  // both sides alike

    auto wav = DataDir() / "tone.wav";
    WriteWav(wav, 22050, 0.5f, 0.25f);
    auto clip = AudioClip::Load(wav, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_NEAR(clip->Length(), 0.5f, 0.01f);
    samples.assign(clip->Samples(), clip->Samples() + clip->Frames() * 2);
    EXPECT_NEAR(Rms(samples), 0.25 / std::sqrt(2.0), 0.01);
    // A clip is named after its file, without folder or extension.
    EXPECT_EQ(clip->Name(), "tone");

    // Unreadable files give no clip and say why.
    struct Bad {
        const char* name;
        std::string bytes;
    };
    const Bad bads[] = {{"noise.ogg", "OggS and then nothing of a stream"},
                        {"short.wav", "RIFF\x10\0\0\0WAVE"},
                        {"text.wav", "just some text"}};
    for (const auto& bad : bads) {
        auto file = DataDir() / bad.name;
        std::ofstream(file, std::ios::binary) << bad.bytes;
        // Cleared for each file, so a message left by the one before can't satisfy the check.
        error.clear();
        EXPECT_FALSE(AudioClip::Load(file, &error)) << bad.name;
        EXPECT_NE(error.find(bad.name), std::string::npos) << error;
    }
    EXPECT_FALSE(AudioClip::Load(DataDir() / "missing.ogg", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// SDL's numbers for the sample formats, as this machine stores them (little-endian).
constexpr std::uint16_t U8 = 0x0008, S8 = 0x8008, S16 = 0x8010, S32 = 0x8020, F32 = 0x8120;

// A quarter second of a half-level 440 Hz sine in `format`, the same on every channel.
std::vector<std::uint8_t> Tone(std::uint16_t format, int channels, int rate) {
    const int frames = rate / 4;
    std::vector<std::uint8_t> bytes;
    auto put = [&](const void* sample, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(sample);
        bytes.insert(bytes.end(), p, p + size);
    };
    for (int i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * std::numbers::pi * 440 * i / rate);
        for (int c = 0; c < channels; ++c) {
            if (format == U8) {
                // Unsigned 8-bit audio is centred on 128, where the other formats have their
                // silence at 0.
                std::uint8_t x = std::uint8_t(std::lround(128 + v * 127));
                put(&x, 1);
            } else if (format == S16) {
                std::int16_t x = std::int16_t(std::lround(v * 32767));
                put(&x, 2);
            } else if (format == S32) {
                // Scaled in double, since a float can't hold 2147483647 exactly.
                std::int32_t x = std::int32_t(std::lround(v * 2147483647.0));
                put(&x, 4);
            } else {
                float x = float(v);
                put(&x, 4);
            }
        }
    }
    return bytes;
}

TEST(AudioConvertTest, EveryWavFormatBecomesTheMixersStereo) {
    struct Case {
        std::uint16_t format;
        int channels, rate;
    };
    const Case cases[] = {{U8, 1, 22050},  {S16, 1, 44100}, {S16, 2, 22050}, {S32, 2, 96000},
                          {F32, 1, 48000}, {F32, 6, 44100}, {U8, 8, 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " x" << c.channels << " at " << c.rate);
        auto bytes = Tone(c.format, c.channels, c.rate);
        std::vector<float> out;
        std::string error;
        ASSERT_TRUE(ConvertToMixerFormat(bytes.data(), bytes.size(), c.format, c.channels, c.rate,
                                         out, error))
            << error;
        const std::size_t frames = out.size() / 2;
        // A quarter second is 12000 frames at the mixer's rate whatever the input's was. The 480
        // either way leave room for what a resampler gains or loses at the ends.
        EXPECT_NEAR(double(frames), RATE / 4.0, RATE / 100.0);
        float peak = 0;
        bool sidesAlike = true;
        for (std::size_t i = 0; i < frames; ++i) {
            peak = std::max(peak, std::fabs(out[i * 2]));
            sidesAlike = sidesAlike && out[i * 2] == out[i * 2 + 1];
        }
        EXPECT_GT(peak, 0.3f);
        // More channels are mixed down to two, which adds their levels up.
        if (c.channels <= 2) EXPECT_LT(peak, 0.6f);
        if (c.channels == 1) EXPECT_TRUE(sidesAlike);
    }

    // Less than one frame is no sound, and no error.
    std::vector<float> out{1.0f};
    std::string error;
    const std::uint8_t three[3] = {};
    // A 16-bit stereo frame takes four bytes and only three are given. `out` starts with one value
    // in it, so finding it empty shows that old contents are cleared.
    EXPECT_TRUE(ConvertToMixerFormat(three, 3, S16, 2, 44100, out, error));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(error.empty());
}

TEST(AudioConvertTest, RefusesWhatNoRecordingHolds) {
    struct Case {
        std::uint16_t format;
        int channels, rate;
    };
    const Case refused[] = {{S8, 1, 44100}, {0, 2, 44100},   {S16, 0, 44100},  {S16, 9, 44100},
                            {S16, 2, 0},    {S16, 2, -8000}, {F32, 2, 768001}, {S32, 1, 721000000}};
    for (const Case& c : refused) {
        SCOPED_TRACE(::testing::Message() << c.format << " x" << c.channels << " at " << c.rate);
        // Enough bytes for many frames in each case, so the refusal comes from the parameters and
        // not from too little data. Eight channels pass in the test above; nine do not.
        const std::vector<std::uint8_t> bytes(4096, 0);
        std::vector<float> out;
        std::string error;
        EXPECT_FALSE(ConvertToMixerFormat(bytes.data(), bytes.size(), c.format, c.channels, c.rate,
                                          out, error));
        EXPECT_EQ(error, "unsupported sample format, channel count or rate");
    }
}

TEST_F(AudioTest, StreamsHandOverAndDropWhenFull) {
    auto stream = std::make_shared<AudioStream>(100);
    std::vector<float> in(300, 0.5f);
    // The capacity counts frames, not floats: the 300 floats offered are 150 frames, of which 100
    // fit.
    EXPECT_EQ(stream->Push(in.data(), 150), 100u);  // the rest is dropped, nobody waits
    AudioMixer::StartStream(stream, {}, nullptr);
    auto out = Pull(150);
    EXPECT_NEAR(out[199], 0.5f, 1e-6);
    // 100 frames fill indices 0 to 199, so silence starts at 200. The voice stays alive although
    // it has run dry, because an open stream may still be given more.
    EXPECT_EQ(out[200], 0.0f);
    EXPECT_EQ(AudioMixer::VoiceCount(), 1u);
    // A closed stream's voice ends once it has run dry.
    stream->Push(in.data(), 10);
    stream->Close();
    // The ten frames pushed before Close are still played. Pulling 50 goes past them, and only
    // then does the voice end.
    Pull(50);
    EXPECT_EQ(AudioMixer::VoiceCount(), 0u);
}

}  // namespace
