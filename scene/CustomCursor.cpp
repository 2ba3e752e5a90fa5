/*
 * Shows the normal cursor and, while a mouse button is held, runs a routine that steps through the
 * click images. OnFrame decides whether to start, keep or stop that routine, and StopAnimation
 * puts the normal cursor back.
 */
#include "scene/CustomCursor.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/render/Screen.h"

using namespace engine;

namespace {
bool AnyButton(bool (*test)(int)) {
    return test(0) || test(1) || test(2);
}
}  // namespace

void CustomCursor::OnStart() {
    Cursor::Set(VantorCursor, {0, 0});
    if (CursorAnimation.empty()) SetEnabled(false);
}

void CustomCursor::OnFrame() {
    const bool animating = _AnimatingCursor.Running();
    if (!OtherCursorInUse && !animating) {
        if (AnyButton(&Input::GetMouseButtonDown)) _AnimatingCursor = StartRoutine(AnimateCursor());
        return;
    }
    // Reached only while animating or when another cursor is in use; in the second case the normal
    // cursor is set again each frame.
    if (!OtherCursorInUse && AnyButton(&Input::GetMouseButton)) return;
    StopAnimation();
}

void CustomCursor::StopAnimation() {
    StopRoutine(_AnimatingCursor);
    _AnimatingCursor = {};
    Cursor::Set(VantorCursor, {0, 0});
}

Routine CustomCursor::AnimateCursor() {
    std::size_t index = 0;
    // The list is tested on each pass, since the remainder below needs a size above zero.
    while (!CursorAnimation.empty()) {
        Cursor::Set(CursorAnimation[index % CursorAnimation.size()], {0, 0});
        index = (index + 1) % CursorAnimation.size();
        // At 30 FPS the wait is about 33 ms; zero or a negative value counts as 1.
        co_await Seconds(1.0 / std::max<std::int32_t>(1, FPS));
    }
}

void CustomCursor::EnableCursorAnimation(bool enableCursor) {
    if (enableCursor) {
        SetEnabled(true);
        return;
    }
    if (_AnimatingCursor.Running()) StopAnimation();
    SetEnabled(false);
}

const Operations& CustomCursor::OperationTable() {
    static const Operations ops =
        Operations(Component::OperationTable())
            .Add("EnableCursorAnimation", &CustomCursor::EnableCursorAnimation);
    return ops;
}
