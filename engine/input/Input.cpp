#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <deque>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

constexpr int KEYS = int(Key::Count);
constexpr int BUTTONS = 3;
// Events a frame has not taken yet; past this many the newest are dropped (a stuck frame loop
// must not grow without end).
constexpr std::size_t MAX_WAITING = 4096;

// A driver's event, as it waits for a frame to take it.
struct Waiting {
    enum class Kind { Press, Repeat, Release, Text, Move, MousePress, MouseRelease, Scroll };
    Kind kind;
    Key key = Key::None;
    int button = 0;
    Vector2 point{};
    std::string text;
    double at = 0;  // real time the driver gave it
};

struct State {
    std::bitset<KEYS> held, down, up;
    std::array<bool, BUTTONS> mouseHeld{}, mouseDown{}, mouseUp{};
    std::array<double, BUTTONS> mouseDownAt{};
    Vector2 mouse{}, lastMouse{};
    bool mouseMoved = false;
    std::vector<Touch> touches;
    bool touchSupported = false;
    std::string typed;
    std::vector<KeyEvent> events;
    Vector2 scroll{};
    // This frame takes no more events; or only the release of the press that closes it.
    bool closed = false;
    std::optional<Waiting> closingPress;
    bool otherKeyChanged = false;  // a key that is no modifier went down or up this frame
    bool movedWhileHeld = false;   // the mouse moved this frame with a button held
    std::deque<Waiting> waiting;
    bool warnedFull = false;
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
    "F11",       "F12",        "Home",        "End",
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

// Keys whose press or release moves the focus, submits or closes: what comes after them belongs
// to the next frame.
bool Closing(Key k) {
    return k == Key::Tab || k == Key::Return || k == Key::KeypadEnter || k == Key::Escape ||
           k == Key::UpArrow || k == Key::DownArrow;
}

KeyEvent Event(KeyEvent::Kind kind, Key key, std::string text = {}) {
    const auto& h = S().held;
    auto any = [&](Key a, Key b) { return h[int(a)] || h[int(b)]; };
    return {kind,
            key,
            std::move(text),
            any(Key::LeftShift, Key::RightShift),
            any(Key::LeftControl, Key::RightControl),
            any(Key::LeftAlt, Key::RightAlt)};
}

// Takes the event into this frame, or says it must wait for the next one (and closes this one).
bool Take(const Waiting& w) {
    using K = Waiting::Kind;
    auto& s = S();
    if (s.closed) return false;
    if (s.closingPress) {
        const Waiting& p = *s.closingPress;
        bool itsRelease =
            (p.kind == K::Press && w.kind == K::Release && w.key == p.key) ||
            (p.kind == K::MousePress && w.kind == K::MouseRelease && w.button == p.button);
        if (!itsRelease) {
            s.closed = true;
            return false;
        }
    }
    auto refuse = [&] {
        s.closed = true;
        return false;
    };
    switch (w.kind) {
        case K::Press:
        case K::Release: {
            const int k = int(w.key);
            bool press = w.kind == K::Press;
            // A key already held (pressed) or not held (released) changes nothing.
            if (s.held[k] == press) return true;
            if ((press && (s.down[k] || s.up[k])) || (!press && s.up[k])) return refuse();
            if (IsModifier(w.key) && s.otherKeyChanged) return refuse();
            s.events.push_back(
                Event(press ? KeyEvent::Kind::Press : KeyEvent::Kind::Release, w.key));
            s.held[k] = press;
            (press ? s.down : s.up)[k] = true;
            if (!IsModifier(w.key)) s.otherKeyChanged = true;
            if (Closing(w.key)) {
                if (press)
                    s.closingPress = w;
                else
                    s.closed = true;
            }
            return true;
        }
        case K::Repeat:
            if (s.held[int(w.key)]) s.events.push_back(Event(KeyEvent::Kind::Repeat, w.key));
            return true;
        case K::Text:
            s.typed += w.text;
            s.events.push_back(Event(KeyEvent::Kind::Text, Key::None, w.text));
            return true;
        case K::Move:
            for (bool held : s.mouseHeld) s.movedWhileHeld |= held && w.point != s.mouse;
            s.mouse = w.point;
            s.mouseMoved = s.mouse != s.lastMouse;
            return true;
        case K::MousePress:
        case K::MouseRelease: {
            const int b = w.button;
            bool press = w.kind == K::MousePress;
            if (s.mouseHeld[b] == press) return true;
            if ((press && (s.mouseDown[b] || s.mouseUp[b])) || (!press && s.mouseUp[b]))
                return refuse();
            // A release after a move waits, so that the move is seen as a drag while held.
            if (!press && s.movedWhileHeld) return refuse();
            s.mouseHeld[b] = press;
            (press ? s.mouseDown : s.mouseUp)[b] = true;
            if (press) s.mouseDownAt[b] = w.at;
            if (press)
                s.closingPress = w;
            else
                s.closed = true;
            return true;
        }
        case K::Scroll:
            s.scroll = s.scroll + w.point;
            return true;
    }
    return true;
}

// A driver's event: into this frame when it fits, else behind the others that wait.
void Feed(Waiting w) {
    Input::Attach();
    w.at = Time::RealTime();
    auto& s = S();
    if (s.waiting.empty() && Take(w)) return;
    if (s.waiting.size() >= MAX_WAITING) {
        if (!s.warnedFull)
            Log::Warning("Input events arrive faster than frames take them: dropped.");
        s.warnedFull = true;
        return;
    }
    s.waiting.push_back(std::move(w));
}

}  // namespace

bool IsModifier(Key k) {
    return k == Key::LeftShift || k == Key::RightShift || k == Key::LeftControl ||
           k == Key::RightControl || k == Key::LeftAlt || k == Key::RightAlt;
}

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
double Input::MouseDownTime(int b) {
    return ValidButton(b) && Q().mouseDown[b] ? Q().mouseDownAt[b] : -1;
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
const std::vector<Touch>& Input::Touches() {
    return Q().touches;
}
bool Input::TouchSupported() {
    return Q().touchSupported;
}
const std::string& Input::TypedText() {
    return Q().typed;
}
const std::vector<KeyEvent>& Input::KeyEvents() {
    return Q().events;
}
Vector2 Input::ScrollDelta() {
    return Q().scroll;
}

void Input::Scroll(Vector2 delta) {
    Feed({Waiting::Kind::Scroll, Key::None, 0, delta});
}

void Input::PressKey(Key key) {
    if (ValidKey(key)) Feed({Waiting::Kind::Press, key});
}

void Input::ReleaseKey(Key key) {
    if (ValidKey(key)) Feed({Waiting::Kind::Release, key});
}

void Input::TapKey(Key key) {
    // For a key already held, the press does nothing and only the release shows.
    PressKey(key);
    ReleaseKey(key);
}

void Input::RepeatKey(Key key) {
    if (ValidKey(key)) Feed({Waiting::Kind::Repeat, key});
}

void Input::TypeText(std::string_view text) {
    if (!text.empty()) Feed({Waiting::Kind::Text, Key::None, 0, {}, std::string(text)});
}

void Input::MoveMouse(Vector2 position) {
    Feed({Waiting::Kind::Move, Key::None, 0, position});
}

void Input::PressMouse(int b) {
    if (ValidButton(b)) Feed({Waiting::Kind::MousePress, Key::None, b});
}

void Input::ReleaseMouse(int b) {
    if (ValidButton(b)) Feed({Waiting::Kind::MouseRelease, Key::None, b});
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

void Input::EndFrame() {
    auto& s = S();
    s.down.reset();
    s.up.reset();
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.lastMouse = s.mouse;
    s.mouseMoved = false;
    s.typed.clear();
    s.events.clear();
    s.scroll = {};
    s.closed = false;
    s.closingPress.reset();
    s.otherKeyChanged = false;
    s.movedWhileHeld = false;
    // A lifted finger is seen for one frame (phase Ended), then it is gone.
    s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                   [](const Touch& t) { return t.phase == TouchPhase::Ended; }),
                    s.touches.end());
    for (auto& t : s.touches) {
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved)
            t.phase = TouchPhase::Stationary;
        t.cameDown = false;
    }
    // What waited goes into the next frame, as far as it fits.
    while (!s.waiting.empty() && Take(s.waiting.front())) s.waiting.pop_front();
    if (s.waiting.empty()) s.warnedFull = false;
}

}  // namespace engine
