#pragma once
// PlayVideoMaterial: a scene decoration that plays a list of clips one after another, in a loop
// if wished, on the object that carries it (one player per clip, each prepared ahead of its turn).
// Picture() is what a surface on the object draws.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/video/VideoPlayer.h"

class PlayVideoMaterial : public engine::Component {
public:
    std::vector<engine::VideoClipRef> VideoClips;
    bool Loop = true;
    std::vector<engine::Ref<engine::VideoPlayer>> _VideoPlayers;
    int _CurrentVideoPlayer = 0;
    bool _IsPaused = false;
    bool _IsPlaying = false;

    bool IsPaused() const { return _IsPaused; }
    void SetIsPaused(bool paused);
    bool IsPlaying() const { return _IsPlaying; }
    void NextClip();

    // The picture of the clip that plays or played last; none before the first frame.
    const engine::VideoPicture* Picture() const;

    void OnStart() override;
    void OnFrame() override;

private:
    engine::VideoPlayer* Current() const;
};
