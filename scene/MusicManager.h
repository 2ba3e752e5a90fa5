#pragma once
// MusicManager: the one background-music player of the run. It lives on an object that survives
// scene loads; the first manager created (from a scene or on demand) stays in charge, and a later
// scene's own manager removes itself.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class MusicManager : public engine::Component {
public:
    static engine::Ref<MusicManager> Instance;
    static engine::Ref<engine::AudioSource> _AudioSource;

    // Makes a "Music Manager" object with an audio source and a manager when there is none.
    static void CreateIfNonExistent();
    static void StopMusic();
    // Plays `music` from its start, unless it is already the clip and `continueIfSame` holds:
    // then a playing clip runs on and a stopped one starts.
    static void PlayMusic(const engine::AudioClipRef& music, bool continueIfSame);

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
