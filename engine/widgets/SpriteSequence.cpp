/*
 * Plays Frames on game time: OnEnable shows frame 0 at once, OnFrame turns elapsed time into frame
 * steps, and both go through Enter, which sets the sprite's name before it calls the operations of
 * the events set for that frame.
 */
#include "engine/widgets/SpriteSequence.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/widgets/Sprite.h"

namespace engine {

void SpriteSequence::OnEnable() {
    _elapsed = 0.0f;
    _finished = false;
    _frame = -1;
    if (!Frames.empty()) Enter(0);
}

void SpriteSequence::OnFrame() {
    if (_finished || Frames.empty() || FrameSeconds <= 0.0f) return;
    _elapsed += Time::Delta();
    // A long delta can cover several frames, and each is entered in turn so its events still run:
    // with FrameSeconds 0.1 and 0.35 elapsed, three frames pass and about 0.05 is kept.
    while (_elapsed >= FrameSeconds && !_finished) {
        _elapsed -= FrameSeconds;
        int next = _frame + 1;
        if (next >= int(Frames.size())) {
            if (!Loop) {
                _finished = true;
                return;
            }
            next = 0;
        }
        Enter(next);
    }
}

void SpriteSequence::Enter(int frame) {
    _frame = frame;
    if (auto* sprite = GetComponent<Sprite>()) sprite->SetSpriteName(Frames[frame]);
    Ref<SpriteSequence> self(this);
    // Walks a copy, since a called operation may change Events during the loop.
    for (const auto& e : std::vector<FrameEvent>(Events)) {
        if (e.frame != frame) continue;
        if (!e.target) {
            Log::Error("Sprite sequence event " + e.operation + ": its target is gone");
            continue;
        }
        auto result = CallOperation(*e.target, e.operation);
        if (!result.ok) Log::Error("Sprite sequence event " + e.operation + ": " + result.error);
        if (!self) return;
    }
}

}  // namespace engine
