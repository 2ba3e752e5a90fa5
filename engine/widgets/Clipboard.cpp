/*
 * Keeps the process-wide clipboard state (source, two relays, kept text) behind one mutex and
 * routes text and errors handed in from outside. Setters write a slot under the lock; the
 * receiving functions copy a relay out under it and call the copy afterwards. Text that no relay
 * takes goes to the selected input, and an error that no relay takes goes to the log.
 */
#include "engine/widgets/Clipboard.h"

#include "engine/core/Log.h"
#include "engine/widgets/ClipboardState.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/TextInput.h"

namespace engine {
namespace clipboard {

std::mutex& Lock() {
    static std::mutex mutex;
    return mutex;
}
Clipboard::Source& SourceSlot() {
    static Clipboard::Source source;
    return source;
}
Clipboard::Relay& RelaySlot() {
    static Clipboard::Relay relay;
    return relay;
}
Clipboard::ErrorRelay& ErrorRelaySlot() {
    static Clipboard::ErrorRelay relay;
    return relay;
}
std::string& Kept() {
    static std::string kept;
    return kept;
}

// Returns a copy so that the caller can run it unlocked. The mutex is not recursive, so a callback
// run under it would deadlock on calling a setter.
Clipboard::Source CurrentSource() {
    std::lock_guard lock(Lock());
    return SourceSlot();
}
Clipboard::Relay CurrentRelay() {
    std::lock_guard lock(Lock());
    return RelaySlot();
}

// The text is dropped when nothing is selected or the selected object has no enabled text input.
void TypeIntoSelected(const std::string& text) {
    if (auto* selected = InputDispatcher::Selected())
        if (auto* input = selected->GetComponent<TextInput>(); input && input->IsActiveAndEnabled())
            input->Type(text);
}

}  // namespace clipboard

// The source and both relays stay set.
void Clipboard::Reset() {
    std::lock_guard lock(clipboard::Lock());
    clipboard::Kept().clear();
}

void Clipboard::SetSource(Source source) {
    std::lock_guard lock(clipboard::Lock());
    clipboard::SourceSlot() = std::move(source);
}

void Clipboard::SetRelay(Relay relay) {
    std::lock_guard lock(clipboard::Lock());
    clipboard::RelaySlot() = std::move(relay);
}

void Clipboard::SetErrorRelay(ErrorRelay relay) {
    std::lock_guard lock(clipboard::Lock());
    clipboard::ErrorRelaySlot() = std::move(relay);
}

bool Clipboard::HasRelay() {
    std::lock_guard lock(clipboard::Lock());
    return bool(clipboard::RelaySlot());
}

void Clipboard::Received(const std::string& text) {
    auto relay = clipboard::CurrentRelay();
    if (!relay || !relay(text)) clipboard::TypeIntoSelected(text);
}

void Clipboard::ErrorReceived(const std::string& error) {
    ErrorRelay relay;
    {
        std::lock_guard lock(clipboard::Lock());
        relay = clipboard::ErrorRelaySlot();
    }
    if (relay && relay(error)) return;
    Log::Warning("The clipboard could not be read: " + Escaped(error));
}

}  // namespace engine
