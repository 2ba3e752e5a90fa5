// The browser's clipboard: a copy goes to the page's clipboard (best effort: a browser that
// refuses says nothing to the player) and is kept here too; a paste is the page's, which reads the
// clipboard on the player's paste and hands the text over through the exported functions below.
#include "engine/widgets/Clipboard.h"

#include <emscripten/emscripten.h>

#include "engine/platform/BrowserGlue.h"
#include "engine/widgets/ClipboardState.h"
#include "engine/widgets/TextInput.h"

namespace engine {

std::optional<std::string> Clipboard::Text() {
    if (Source source = clipboard::CurrentSource()) return source();
    std::lock_guard lock(clipboard::Lock());
    if (clipboard::Kept().empty()) return std::nullopt;
    return clipboard::Kept();
}

void Clipboard::SetText(const std::string& text) {
    {
        std::lock_guard lock(clipboard::Lock());
        clipboard::Kept() = text;
    }
    vantor_clipboard_write(text.c_str());
}

// Ctrl+V itself brings nothing: the page's paste that follows it does (Received). A source set by
// a test still pastes as on the desktop.
void Clipboard::Paste(TextInput& input) {
    Source source = clipboard::CurrentSource();
    if (!source) return;
    auto text = source();
    if (!text) return;
    Relay relay = clipboard::CurrentRelay();
    if (!relay || !relay(*text)) input.Type(*text);
}

}  // namespace engine

// Called by the page (WebGLClipboardMono.RaiseClipboardReceived / RaiseClipboardErrorReceived).
extern "C" EMSCRIPTEN_KEEPALIVE void vantor_clipboard_received(const char* text) {
    engine::Clipboard::Received(text ? text : "");
}
extern "C" EMSCRIPTEN_KEEPALIVE void vantor_clipboard_error_received(const char* error) {
    engine::Clipboard::ErrorReceived(error ? error : "");
}
