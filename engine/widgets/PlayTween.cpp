/*
 * Starts the matching tweens and polls them each frame until none is running. Play fills the
 * _playing list and OnFrame empties it, so an empty list means idle.
 */
#include "engine/widgets/PlayTween.h"

#include <algorithm>

namespace engine {

void PlayTween::Play(bool forward) {
    SceneObject* target = TweenTarget ? TweenTarget.Get() : OwnerPtr();
    auto tweens =
        IncludeChildren ? target->GetComponentsInChildren<Tween>() : target->GetComponents<Tween>();
    // Playing again before the end drops the earlier run, whose finish actions then don't run
    // separately.
    _playing.clear();
    for (auto* t : tweens) {
        if (t->TweenGroup != TweenGroup) continue;
        // Rewinding to the start of the new direction replays the whole animation.
        if (ResetOnPlay) t->Sample(forward ? 0.0f : 1.0f);
        t->Play(forward);
        _playing.emplace_back(t);
    }
}

void PlayTween::OnFrame() {
    if (_playing.empty()) return;
    // A destroyed tween counts as ended.
    bool running = std::any_of(_playing.begin(), _playing.end(),
                               [](const Ref<Tween>& t) { return t && t->Playing(); });
    if (running) return;
    // Emptied first, so that a finish action may call Play and keep its new list.
    _playing.clear();
    OnFinished.Run();
}

}  // namespace engine
