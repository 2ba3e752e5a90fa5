// The one music player of the run: what PlayMusic does with the clip it has, and the music as
// scenes with and without their own music follow each other.
#include <gtest/gtest.h>

#include <map>

#include "Harness.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "scene/MusicManager.h"
#include "scene/SceneController.h"

using namespace engine;

namespace {

// Clips by name, silent and long enough to outlast each test, the same clip for the same name.
AudioClipRef Music(const std::string& name) {
    static std::map<std::string, AudioClipRef> clips;
    if (name.empty()) return nullptr;
    auto& clip = clips[name];
    if (!clip)
        clip =
            AudioClip::FromSamples(name, std::vector<float>(AudioClip::SampleRate * 2 * 10, 0.0f));
    return clip;
}

class MusicManagerTest : public testing_support::EngineTest {
protected:
    static constexpr float FRAME = 1.0f / 50.0f;
    // A scene with its controller and music (empty: none) and, when asked, its own manager.
    void Scene(const std::string& name, const std::string& music, bool ownManager = false) {
        LoadScene(
            [music, ownManager] {
                if (ownManager) {
                    auto* o = SceneObject::Create("Scene Music");
                    o->AddComponent<AudioSource>();
                    o->AddComponent<MusicManager>();
                }
                auto* c = SceneObject::Create("Main Camera")->AddComponent<SceneController>();
                c->BackgroundMusic = Music(music);
            },
            name);
        Step(5, FRAME);
    }
    static AudioSource& Source() { return *MusicManager::_AudioSource; }
};

TEST_F(MusicManagerTest, PlayMusicRestartsOnlyWhenAskedOrForAnotherClip) {
    MusicManager::StopMusic();  // no manager yet: nothing, and none is made
    EXPECT_FALSE(MusicManager::Instance);

    MusicManager::PlayMusic(Music("A"), true);
    ASSERT_TRUE(MusicManager::Instance);
    EXPECT_EQ(MusicManager::Instance->Owner().Name(), "Music Manager");
    EXPECT_EQ(Source().Output, AudioGroup::Music);  // the music volume setting reaches it
    Step(10, FRAME);
    MusicManager::PlayMusic(Music("A"), true);
    EXPECT_EQ(Source().PlayCount(), 1);
    EXPECT_GT(Source().PlaybackTime(), 0.1f);

    MusicManager::PlayMusic(Music("A"), false);
    EXPECT_EQ(Source().PlayCount(), 2);
    EXPECT_EQ(Source().PlaybackTime(), 0.0f);

    Step(10, FRAME);
    MusicManager::PlayMusic(Music("B"), true);
    EXPECT_EQ(Source().Clip, Music("B"));
    EXPECT_EQ(Source().PlaybackTime(), 0.0f);

    MusicManager::StopMusic();
    MusicManager::PlayMusic(Music("B"), true);  // the same clip, stopped: it plays again
    EXPECT_TRUE(Source().IsPlaying());
}

TEST_F(MusicManagerTest, MusicRunsOnAcrossScenesWithTheSameClipAndStopsWithoutOne) {
    Scene("First", "theme");
    ASSERT_TRUE(MusicManager::Instance);
    Ref<MusicManager> first = MusicManager::Instance;
    EXPECT_TRUE(Source().IsPlaying());

    Scene("Second", "theme");  // same clip: no restart
    EXPECT_EQ(MusicManager::Instance, first);
    EXPECT_EQ(Source().PlayCount(), 1);
    EXPECT_GT(Source().PlaybackTime(), 0.15f);

    Scene("Third", "other");  // another clip starts from its beginning
    EXPECT_EQ(Source().Clip, Music("other"));
    EXPECT_EQ(Source().PlayCount(), 2);

    Scene("Quiet", "");  // no music: what was playing stops
    EXPECT_FALSE(Source().IsPlaying());

    Scene("Fourth", "other", true);  // a scene's own manager gives way to the first one
    EXPECT_EQ(MusicManager::Instance, first);
    EXPECT_EQ(SceneObject::FindComponents<MusicManager>().size(), 1u);
    EXPECT_NE(SceneObject::Find("Scene Music"), nullptr);  // its object stays
    EXPECT_TRUE(Source().IsPlaying());
}

}  // namespace
