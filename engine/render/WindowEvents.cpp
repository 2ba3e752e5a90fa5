// A window's SDL events turned into the engine's input: the mouse, keys, typed text, the wheel
// and touches, with positions in interface space of the main camera; size changes and the close
// request are kept on the renderer.
#include <SDL.h>

#include <algorithm>
#include <optional>

#include "engine/input/Input.h"
#include "engine/render/RendererImpl.h"
#include "engine/render/Screen.h"

namespace engine {
namespace {

std::optional<Key> KeyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_KP_ENTER:
            return Key::KeypadEnter;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_RCTRL:
            return Key::RightControl;
        case SDLK_LALT:
            return Key::LeftAlt;
        case SDLK_RALT:
            return Key::RightAlt;
        default:
            return std::nullopt;
    }
}

// The mouse buttons the engine knows: 0 left, 1 right, 2 middle.
std::optional<int> MouseButtonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return std::nullopt;
    }
}

// Turns one SDL event into input; positions go from window points to frame pixels (they differ
// on high-density displays) and then into the main camera's interface space.
class EventTranslator {
public:
    explicit EventTranslator(Renderer::Impl& in) : _in(in) {}

    void Translate(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                _in.closeRequested = true;
                break;
            case SDL_MOUSEMOTION:
                Input::MoveMouse(ToInterface(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                MouseButton(e.button, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                KeyChange(e.key, e.type == SDL_KEYDOWN);
                break;
            case SDL_TEXTINPUT:
                Input::TypeText(e.text.text);
                break;
            case SDL_MOUSEWHEEL:
                Wheel(e.wheel);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                Finger(e.tfinger, e.type == SDL_FINGERUP);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ++_in.sizeChanges;
                break;
            default:
                break;
        }
    }

private:
    Vector2 ToInterface(int wx, int wy) const {
        int ww = 1, wh = 1, fw = 0, fh = 0;
        SDL_GetWindowSize(_in.window, &ww, &wh);
        SDL_GetRendererOutputSize(_in.sdl, &fw, &fh);
        Vector2 px{float(wx) * fw / std::max(1, ww), float(wy) * fh / std::max(1, wh)};
        Camera* cam = Camera::Main();
        if (!cam)
            return Vector2{px.x * INTERFACE_HEIGHT / std::max(1, fh),
                           px.y * INTERFACE_HEIGHT / std::max(1, fh)};
        return cam->ScreenToInterface(px);
    }

    void MouseButton(const SDL_MouseButtonEvent& b, bool down) const {
        auto button = MouseButtonOf(b.button);
        if (!button) return;
        Input::MoveMouse(ToInterface(b.x, b.y));
        if (down)
            Input::PressMouse(*button);
        else
            Input::ReleaseMouse(*button);
    }

    static void KeyChange(const SDL_KeyboardEvent& k, bool down) {
        auto key = KeyOf(k.keysym.sym);
        if (!key) return;
        // A held key's repeats edit again (Backspace, the arrows) but are no new press.
        if (k.repeat) {
            if (down) Input::RepeatKey(*key);
            return;
        }
        if (down)
            Input::PressKey(*key);
        else
            Input::ReleaseKey(*key);
    }

    static void Wheel(const SDL_MouseWheelEvent& w) {
        float dx = float(w.x), dy = float(w.y);
        if (w.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
        Input::Scroll({dx, dy});
    }

    // Finger positions are fractions of the window; the mouse the touch also produces is left
    // as it is (SDL sends it separately).
    void Finger(const SDL_TouchFingerEvent& f, bool lifted) const {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(_in.window, &ww, &wh);
        int id = int(f.fingerId & 0x7fffffff);
        Input::SetTouchSupported(true);
        if (lifted)
            Input::LiftTouch(id);
        else
            Input::SetTouch(id, ToInterface(int(f.x * float(ww)), int(f.y * float(wh))));
    }

    Renderer::Impl& _in;
};

}  // namespace

bool Renderer::PumpEvents() {
    Impl& in = *_impl;
    if (!in.window) return !in.closeRequested;
    EventTranslator translator(in);
    SDL_Event e;
    while (SDL_PollEvent(&e)) translator.Translate(e);
    return !in.closeRequested;
}

}  // namespace engine
