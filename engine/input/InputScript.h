#pragma once
// InputScript: a scripted scenario that feeds the input as a player would, step by step, for
// demo runs and soak tests. Each step waits a number of frames, then feeds its input; the input
// is seen by the next frame, as a driver's would be.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Subscription.h"
#include "engine/input/Input.h"

namespace engine {

class InputScript : public Component {
public:
    // After `frames` frames, run `feed` (which calls the Input driver functions).
    InputScript& Then(int frames, std::function<void()> feed);
    // Common steps: a left click (press, then release one frame later), a key tap, typing.
    InputScript& Click(Vector2 position, int frames = 1);
    InputScript& Tap(Key key, int frames = 1);
    InputScript& Type(std::string text, int frames = 1);

    bool Finished() const { return _next >= _steps.size(); }

    void OnCreate() override;
    void OnDestroy() override;

private:
    void Advance();
    struct Step {
        int frames;
        std::function<void()> feed;
    };
    std::vector<Step> _steps;
    std::size_t _next = 0;
    int _waited = 0;
    Subscription _hook;
};

}  // namespace engine
