#pragma once
// Input state of the current frame: keys, mouse buttons and position, touches. A driver (the
// test harness, a scripted scenario or the window) feeds it between frames; what went down or
// up is seen for one frame and cleared at the frame's end.
//
// A window delivers whatever the player did since the last frame at once, which under load can
// be a click, a few keys and some text together. So that each frame sees them as a player meant
// them, a frame takes the driver's events in order only up to one that changes where the next
// ones go (a mouse button's or Tab's, Return's, Escape's or an up or down arrow's press and
// release: a tap or a click still fits in one frame), and not past a second change of the same
// key or button, a modifier's change after another key's, or a button's release after a move
// with it held (a drag); the rest waits for the following frames, in order. Touches are taken as
// they come.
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
    Home,
    End,
    Count
};

// Whether a key only modifies others (Shift, Control, Alt).
bool IsModifier(Key key);

// "Tab", "Return", "KeypadEnter", "UpArrow", "A", "Alpha1", ... (case-insensitive).
std::optional<Key> KeyFromName(std::string_view name);
std::string KeyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended };

// One key or text event of the frame, in the order the driver gave them; `shift`, `control` and
// `alt` are the modifiers held just before it (either side).
struct KeyEvent {
    enum class Kind { Press, Repeat, Release, Text };
    Kind kind = Kind::Press;
    Key key = Key::None;  // none for text
    std::string text;     // the typed characters (Text only)
    bool shift = false, control = false, alt = false;
};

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
    // Real time at which the driver gave the press seen this frame (-1: none): a frame taken
    // late still tells two quick clicks from two slow ones.
    static double MouseDownTime(int button);
    static Vector2 MousePosition();  // interface space, origin top left
    static Vector2 MouseDelta();     // movement since the previous frame
    static bool MouseMoved();
    static const std::vector<Touch>& Touches();  // in the order the fingers came down
    static int TouchCount() { return int(Touches().size()); }
    static bool TouchSupported();
    static const std::string& TypedText();  // characters typed this frame
    // The frame's key presses (with the auto-repeats of held keys), releases and typed text.
    static const std::vector<KeyEvent>& KeyEvents();
    // Wheel movement this frame: positive y up (away from the player), positive x right.
    static Vector2 ScrollDelta();

    // Driver side: changes made between frames take effect in the next frame.
    static void PressKey(Key key);
    static void ReleaseKey(Key key);
    static void TapKey(Key key);  // down and up in the same frame
    // A held key's auto-repeat: an editing key acts again; down, up and held are unchanged.
    static void RepeatKey(Key key);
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
