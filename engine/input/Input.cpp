/*
 * Keeps one input state for the whole process, which drivers change and components query. A press
 * sets a held flag that lasts until release and a down flag that lasts one frame; EndFrame clears
 * the one-frame part and makes the current mouse position the base for the next delta. Attach, run
 * by the queries and by driver calls such as PressKey, hooks EndFrame into the engine and resets
 * the state when that hook is new. Nothing here takes a lock, so callers must not use it from
 * several threads at once.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <memory>

#include "engine/core/Engine.h"

namespace engine {
namespace {

constexpr int KEYS = int(Key::Count);
constexpr int BUTTONS = 3;

struct State {
    // A key can be in down and up at once while held is already false, as after TapKey.
    std::bitset<KEYS> held, down, up;
    std::array<bool, BUTTONS> mouseHeld{}, mouseDown{}, mouseUp{};
    Vector2 mouse{}, lastMouse{};
    bool mouseMoved = false;
    std::vector<Touch> touches;
    bool touchSupported = false;
    std::string typed;
    Vector2 scroll{};
};
State& S() {
    static State s;
    return s;
}
// The end-of-frame clean-up, kept apart from the state so that Reset leaves it in place.
EngineHook& Hook() {
    static EngineHook hook;
    return hook;
}

// Indexed by the Key value, so the order must match the enum: Key::Tab is 1 and NAMES[1] is "Tab".
const char* const NAMES[] = {
    "None",      "Tab",        "Return",      "KeypadEnter",
    "Space",     "Escape",     "Backspace",   "Delete",
    "UpArrow",   "DownArrow",  "LeftArrow",   "RightArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl",
    "LeftAlt",   "RightAlt",   "A",           "B",
    "C",         "D",          "E",           "F",
    "G",         "H",          "I",           "J",
    "K",         "L",          "M",           "N",
    "O",         "P",          "Q",           "R",
    "S",         "T",          "U",           "V",
    "W",         "X",          "Y",           "Z",
    "Alpha0",    "Alpha1",     "Alpha2",      "Alpha3",
    "Alpha4",    "Alpha5",     "Alpha6",      "Alpha7",
    "Alpha8",    "Alpha9",     "F1",          "F2",
    "F3",        "F4",         "F5",          "F6",
    "F7",        "F8",         "F9",          "F10",
    "F11",       "F12",
};
// Catches a missing or surplus name, but not two names in the wrong order.
static_assert(sizeof(NAMES) / sizeof(NAMES[0]) == KEYS);

bool ValidButton(int b) {
    return b >= 0 && b < BUTTONS;
}
// None (0) is refused along with values outside the enum, so it can't be pressed or held.
bool ValidKey(Key k) {
    return int(k) > 0 && int(k) < KEYS;
}

}  // namespace

std::optional<Key> KeyFromName(std::string_view name) {
    // Starting at 1 leaves out "None", which therefore gives nullopt. The sizes are compared first
    // because std::equal reads as many characters from name as n has.
    for (int i = 1; i < KEYS; ++i) {
        std::string_view n = NAMES[i];
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
            }))
            return Key(i);
    }
    return std::nullopt;
}

std::string KeyName(Key key) {
    return ValidKey(key) ? NAMES[int(key)] : "None";
}

// Reset depends on the hook's answer: clearing on every call would wipe input fed between frames.
void Input::Attach() {
    // A new engine starts from a clean state.
    if (Hook().Attach(FramePhase::EndOfFrame, [] { Input::EndFrame(); })) Reset();
}

// Queries go through Q(), so state left by an engine that is gone is never read.
namespace {
State& Q() {
    Input::Attach();
    return S();
}
}  // namespace

bool Input::GetKey(Key key) {
    return ValidKey(key) && Q().held[int(key)];
}
bool Input::GetKeyDown(Key key) {
    return ValidKey(key) && Q().down[int(key)];
}
bool Input::GetKeyUp(Key key) {
    return ValidKey(key) && Q().up[int(key)];
}
bool Input::GetKey(std::string_view keyName) {
    auto k = KeyFromName(keyName);
    return k && GetKey(*k);
}
bool Input::AnyKeyDown() {
    return Q().down.any();
}
bool Input::GetMouseButton(int b) {
    return ValidButton(b) && Q().mouseHeld[b];
}
bool Input::GetMouseButtonDown(int b) {
    return ValidButton(b) && Q().mouseDown[b];
}
bool Input::GetMouseButtonUp(int b) {
    return ValidButton(b) && Q().mouseUp[b];
}
Vector2 Input::MousePosition() {
    return Q().mouse;
}
Vector2 Input::MouseDelta() {
    return Q().mouse - Q().lastMouse;
}
bool Input::MouseMoved() {
    return Q().mouseMoved;
}
// The reference is to the live list, which SetTouch and EndFrame change; copy it to keep touches
// beyond the frame.
const std::vector<Touch>& Input::Touches() {
    return Q().touches;
}
bool Input::TouchSupported() {
    return Q().touchSupported;
}
const std::string& Input::TypedText() {
    return Q().typed;
}
Vector2 Input::ScrollDelta() {
    return Q().scroll;
}
void Input::Scroll(Vector2 delta) {
    // Adds up, so several wheel events in one frame count together.
    S().scroll = S().scroll + delta;
}

void Input::PressKey(Key key) {
    Attach();
    // A repeated press of a held key is ignored, so down isn't set again until the key has been
    // released.
    if (!ValidKey(key) || S().held[int(key)]) return;
    S().held[int(key)] = true;
    S().down[int(key)] = true;
}

void Input::ReleaseKey(Key key) {
    Attach();
    if (!ValidKey(key) || !S().held[int(key)]) return;
    S().held[int(key)] = false;
    S().up[int(key)] = true;
}

void Input::TapKey(Key key) {
    // For a key already held, the press does nothing and only the release shows.
    PressKey(key);
    ReleaseKey(key);
}

void Input::TypeText(std::string_view text) {
    Attach();
    S().typed += text;
}

void Input::MoveMouse(Vector2 position) {
    Attach();
    S().mouse = position;
    // Compared with the position at the last frame's end, not the last call: moving from (10, 10)
    // to (50, 10) and back within a frame counts as no movement.
    S().mouseMoved = S().mouse != S().lastMouse;
}

void Input::PressMouse(int b) {
    Attach();
    if (!ValidButton(b) || S().mouseHeld[b]) return;
    S().mouseHeld[b] = S().mouseDown[b] = true;
}

void Input::ReleaseMouse(int b) {
    Attach();
    if (!ValidButton(b) || !S().mouseHeld[b]) return;
    S().mouseHeld[b] = false;
    S().mouseUp[b] = true;
}

void Input::SetTouch(int fingerId, Vector2 position) {
    Attach();
    // An Ended touch is passed over, so a finger lifted and put down again in one frame gets a
    // second entry with the same id.
    for (auto& t : S().touches)
        if (t.fingerId == fingerId && t.phase != TouchPhase::Ended) {
            // A finger that lands and moves in one frame shows Moved instead of Began; cameDown
            // still tells that it is new.
            t.phase = position == t.position ? TouchPhase::Stationary : TouchPhase::Moved;
            t.position = position;
            return;
        }
    S().touches.push_back({fingerId, position, TouchPhase::Began, true});
}

void Input::LiftTouch(int fingerId) {
    Attach();
    for (auto& t : S().touches)
        if (t.fingerId == fingerId) t.phase = TouchPhase::Ended;
}

void Input::SetTouchSupported(bool supported) {
    Attach();
    S().touchSupported = supported;
}

void Input::Reset() {
    // This drops touchSupported too, so a driver must report it again afterwards.
    S() = State{};
}

// Held keys and buttons, the mouse position and touchSupported carry over. Input fed later in the
// same end-of-frame phase survives into the next frame, which InputScript relies on.
void Input::EndFrame() {
    auto& s = S();
    s.down.reset();
    s.up.reset();
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.lastMouse = s.mouse;
    s.mouseMoved = false;
    s.typed.clear();
    s.scroll = {};
    // A lifted finger is seen for one frame (phase Ended), then it is gone.
    s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                   [](const Touch& t) { return t.phase == TouchPhase::Ended; }),
                    s.touches.end());
    // Fingers still down rest as Stationary until SetTouch moves them.
    for (auto& t : s.touches) {
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved)
            t.phase = TouchPhase::Stationary;
        t.cameDown = false;
    }
}

}  // namespace engine
