#include "engine/widgets/Clipboard.h"

#include <SDL.h>

#include <mutex>

#include "engine/widgets/TextInput.h"

namespace engine {
namespace {
std::mutex g_mutex;
Clipboard::Source g_source;
Clipboard::Relay g_relay;
std::string g_kept;  // the clipboard of a run without video

bool WindowClipboard() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

std::optional<std::string> Clipboard::Text() {
    Source source;
    {
        std::lock_guard lock(g_mutex);
        source = g_source;
    }
    if (source) return source();
    if (!WindowClipboard()) {
        std::lock_guard lock(g_mutex);
        if (g_kept.empty()) return std::nullopt;
        return g_kept;
    }
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out(text);
    SDL_free(text);
    if (out.empty()) return std::nullopt;
    return out;
}

void Clipboard::SetText(const std::string& text) {
    if (WindowClipboard()) {
        SDL_SetClipboardText(text.c_str());
        return;
    }
    std::lock_guard lock(g_mutex);
    g_kept = text;
}

void Clipboard::Reset() {
    std::lock_guard lock(g_mutex);
    g_kept.clear();
}

void Clipboard::SetSource(Source source) {
    std::lock_guard lock(g_mutex);
    g_source = std::move(source);
}

void Clipboard::SetRelay(Relay relay) {
    std::lock_guard lock(g_mutex);
    g_relay = std::move(relay);
}

bool Clipboard::HasRelay() {
    std::lock_guard lock(g_mutex);
    return bool(g_relay);
}

void Clipboard::Paste(TextInput& input) {
    auto text = Text();
    if (!text) return;
    Relay relay;
    {
        std::lock_guard lock(g_mutex);
        relay = g_relay;
    }
    if (!relay || !relay(*text)) input.Type(*text);
}

}  // namespace engine
