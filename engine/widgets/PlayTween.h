#pragma once
// PlayTween: plays the tweens of a target object (its own by default) of one group together;
// with ResetOnPlay each is rewound first. Its finish actions run once all of them have ended.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Actions.h"
#include "engine/widgets/Tween.h"

namespace engine {

class PlayTween : public Component {
public:
    Ref<SceneObject> TweenTarget;  // none: this object
    int TweenGroup = 0;
    bool IncludeChildren = false;
    bool ResetOnPlay = false;
    ActionList<PlayTween> OnFinished;

    void Play(bool forward);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    bool Playing() const { return !_playing.empty(); }

    void OnFrame() override;

private:
    std::vector<Ref<Tween>> _playing;
};

}  // namespace engine
