#pragma once
// SpriteSequence: plays a list of sprite names on the sprite of its object, one every
// FrameSeconds of game time, from the first each time it is enabled. A frame may call a named
// operation when it is reached; the sequence stops on its last frame unless it loops.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class SpriteSequence : public Component {
public:
    struct FrameEvent {
        int frame = 0;
        Ref<Component> target;
        std::string operation;
    };

    std::vector<std::string> Frames;
    float FrameSeconds = 0.1f;
    bool Loop = false;
    std::vector<FrameEvent> Events;

    int CurrentFrame() const { return _frame; }
    bool Finished() const { return _finished; }

    void OnEnable() override;
    void OnFrame() override;

private:
    void Enter(int frame);
    int _frame = -1;
    float _elapsed = 0.0f;
    bool _finished = false;
};

}  // namespace engine
