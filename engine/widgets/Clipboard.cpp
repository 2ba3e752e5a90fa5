/*
 * Reads text from a replaceable source or SDL's clipboard and passes it to a relay or the text
 * input. The mutex guards both replaceable functions.
 */
#include "engine/widgets/Clipboard.h"

#include <SDL.h>

#include <mutex>

#include "engine/widgets/TextInput.h"

namespace engine {
namespace {
std::mutex g_mutex;
Clipboard::Source g_source;
Clipboard::Relay g_relay;
}  // namespace

std::optional<std::string> Clipboard::Text() {
    Source source;
    {
        // Copied under the lock but called outside it, so a source may itself call SetSource
        // without deadlocking on the non-recursive mutex.
        std::lock_guard lock(g_mutex);
        source = g_source;
    }
    if (source) return source();
    // SDL's clipboard belongs to its video subsystem, so without video there is no text.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out(text);
    // SDL allocated the text, so SDL_free releases it once copied.
    SDL_free(text);
    if (out.empty()) return std::nullopt;
    return out;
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
    if (relay)
        relay(*text);
    else
        input.Type(*text);
}

}  // namespace engine
