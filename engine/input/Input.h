#pragma once
// Input state of the current frame: keys, mouse buttons and position, touches. A driver (the
// test harness, a scripted scenario or the window) feeds it between frames; what went down or
// up is seen for one frame and cleared at the frame's end.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class Key : int {
    None = 0,
    Tab,
    Return,
    KeypadEnter,
    Space,
    Escape,
    Backspace,
    Delete,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// "Tab", "Return", "KeypadEnter", "UpArrow", "A", "Alpha1", ... (case-insensitive).
std::optional<Key> KeyFromName(std::string_view name);
std::string KeyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    Vector2 position;  // interface space
    TouchPhase phase = TouchPhase::Began;
    bool cameDown = true;  // the finger came down this frame (also when it lifted again)
};

class Input {
public:
    // Queries, as components see them during a frame.
    static bool GetKey(Key key);                   // held
    static bool GetKeyDown(Key key);               // went down this frame
    static bool GetKeyUp(Key key);                 // went up this frame
    static bool GetKey(std::string_view keyName);  // by name; an unknown name is never held
    static bool AnyKeyDown();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 MousePosition();  // interface space, origin top left
    static Vector2 MouseDelta();     // movement since the previous frame
    static bool MouseMoved();
    static const std::vector<Touch>& Touches();  // in the order the fingers came down
    static int TouchCount() { return int(Touches().size()); }
    static bool TouchSupported();
    static const std::string& TypedText();  // characters typed this frame
    // Wheel movement this frame: positive y up (away from the player), positive x right.
    static Vector2 ScrollDelta();

    // Driver side: changes made between frames take effect in the next frame.
    static void PressKey(Key key);
    static void ReleaseKey(Key key);
    static void TapKey(Key key);  // down and up in the same frame
    static void TypeText(std::string_view text);
    static void Scroll(Vector2 delta);
    static void MoveMouse(Vector2 position);
    static void PressMouse(int button = 0);
    static void ReleaseMouse(int button = 0);
    static void SetTouch(int fingerId, Vector2 position);  // puts a finger down or moves it
    static void LiftTouch(int fingerId);
    static void SetTouchSupported(bool supported);

    // Forgets all state (a new engine starts clean).
    static void Reset();
    // Makes sure the end-of-frame clean-up is hooked into the current engine.
    static void Attach();
    // Called at the end of each frame by the engine hook.
    static void EndFrame();
};

}  // namespace engine
