/*
 * Reads, writes and pastes clipboard text on the desktop, choosing on each call between SDL's
 * clipboard and the text kept in the process. A set source overrides both for reading, but not for
 * writing.
 */
#include "engine/widgets/Clipboard.h"

#include <SDL.h>

#include "engine/widgets/ClipboardState.h"
#include "engine/widgets/TextInput.h"

namespace engine {
namespace {
bool WindowClipboard() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

std::optional<std::string> Clipboard::Text() {
    if (Source source = clipboard::CurrentSource()) return source();
    if (!WindowClipboard()) {
        std::lock_guard lock(clipboard::Lock());
        if (clipboard::Kept().empty()) return std::nullopt;
        return clipboard::Kept();
    }
    if (!SDL_HasClipboardText()) return std::nullopt;
    // SDL allocates this string for the caller, so it is copied and then released with SDL_free.
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out(text);
    SDL_free(text);
    // SDL answers a failed read with an empty string, which becomes no text here.
    if (out.empty()) return std::nullopt;
    return out;
}

void Clipboard::SetText(const std::string& text) {
    if (WindowClipboard()) {
        SDL_SetClipboardText(text.c_str());
        return;
    }
    std::lock_guard lock(clipboard::Lock());
    clipboard::Kept() = text;
}

void Clipboard::Paste(TextInput& input) {
    auto text = Text();
    if (!text) return;
    Relay relay = clipboard::CurrentRelay();
    if (!relay || !relay(*text)) input.Type(*text);
}

}  // namespace engine
