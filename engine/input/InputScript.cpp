#include "engine/input/InputScript.h"

#include "engine/core/Ref.h"

namespace engine {

void InputScript::OnCreate() {
    // Feeding at the end of a frame, after the input's own clean-up (hooked first), makes the
    // input visible to the whole next frame, the dispatcher included.
    Input::Attach();
    Ref<InputScript> self(this);
    _hook = Engine::Current().AddHook(FramePhase::EndOfFrame, [self] {
        if (auto* s = self.Get(); s && s->IsActiveAndEnabled()) s->Advance();
    });
}

void InputScript::OnDestroy() {
    _hook.Disconnect();
}

void InputScript::Advance() {
    ++_waited;
    // A step of 0 frames runs together with the one before it.
    while (_next < _steps.size() && _waited >= _steps[_next].frames) {
        auto feed = _steps[_next].feed;
        ++_next;
        _waited = 0;
        if (feed) feed();
    }
}

InputScript& InputScript::Then(int frames, std::function<void()> feed) {
    _steps.push_back({frames < 0 ? 0 : frames, std::move(feed)});
    return *this;
}

InputScript& InputScript::Click(Vector2 position, int frames) {
    Then(frames, [position] {
        Input::MoveMouse(position);
        Input::PressMouse(0);
    });
    return Then(1, [] { Input::ReleaseMouse(0); });
}

InputScript& InputScript::Tap(Key key, int frames) {
    return Then(frames, [key] { Input::TapKey(key); });
}

InputScript& InputScript::Type(std::string text, int frames) {
    return Then(frames, [text] { Input::TypeText(text); });
}

}  // namespace engine
