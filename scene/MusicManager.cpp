/*
 * Two static references, the manager and its audio source, carry the music across scenes.
 * PlayMusic first makes sure a manager exists, so callers need none in their scene; StopMusic
 * creates nothing and is silent without a source.
 */
#include "scene/MusicManager.h"

#include "engine/core/SceneObject.h"

using namespace engine;

Ref<MusicManager> MusicManager::Instance;
Ref<AudioSource> MusicManager::_AudioSource;

void MusicManager::OnCreate() {
    if (Instance && Instance.Get() != this) {
        // The first manager keeps the music going; this one's object stays in its scene.
        Destroy(this);
        return;
    }
    Instance = this;
    _AudioSource = GetComponent<AudioSource>();
    Owner().SetSurvivesLoad(true);
}

void MusicManager::OnDestroy() {
    // A duplicate being destroyed must leave the reference to the manager in charge alone.
    if (Instance.Get() == this) Instance.Reset();
}

void MusicManager::CreateIfNonExistent() {
    if (Instance) return;
    auto* o = SceneObject::Create("Music Manager");
    _AudioSource = o->AddComponent<AudioSource>();
    // Through the music group, so the music volume setting reaches it.
    _AudioSource->Output = AudioGroup::Music;
    // The source is added before the manager because the manager's OnCreate looks for one on its
    // own object.
    Instance = o->AddComponent<MusicManager>();
    o->SetSurvivesLoad(true);
}

void MusicManager::StopMusic() {
    if (_AudioSource) _AudioSource->Stop();
}

void MusicManager::PlayMusic(const AudioClipRef& music, bool continueIfSame) {
    CreateIfNonExistent();
    // A manager placed in a scene may have no source yet.
    if (!_AudioSource) _AudioSource = Instance->GetComponent<AudioSource>();
    if (!_AudioSource) _AudioSource = Instance->Owner().AddComponent<AudioSource>();
    AudioSource& source = *_AudioSource;
    if (source.Clip != music) {
        source.Clip = music;
        source.Play();
    } else if (!continueIfSame) {
        source.Stop();
        source.Play();
    } else if (!source.IsPlaying()) {
        source.Play();
    }
}
