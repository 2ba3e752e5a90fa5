/*
 * Passes clipboard text and clipboard errors from engine::Clipboard on to registered handlers.
 * Enabling the component installs two relay callbacks; each calls its Raise method, which copies
 * the handler list under the lock and then runs the copy. PasteIntoSelectedInput stands apart from
 * the handler lists and types straight into the selected input.
 */
#include "glue/WebGLClipboardMono.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Clipboard.h"
#include "engine/widgets/InputDispatcher.h"

namespace Zorbit {
namespace {
// The relay pastes go through now; another relay's disabling leaves it in place.
const WebGLClipboardMono* g_active = nullptr;
}  // namespace

// Both handler lists draw ids from the same counter: if a text handler gets 5, an error handler
// added next gets 6. An id passed to the wrong Remove method therefore matches nothing.
WebGLClipboardMono::HandlerId WebGLClipboardMono::AddClipboardReceived(Handler handler) {
    std::lock_guard lock(_mutex);
    _received.push_back({_next, std::move(handler)});
    return _next++;
}

void WebGLClipboardMono::RemoveClipboardReceived(HandlerId id) {
    std::lock_guard lock(_mutex);
    std::erase_if(_received, [id](const Entry& e) { return e.id == id; });
}

WebGLClipboardMono::HandlerId WebGLClipboardMono::AddClipboardErrorReceived(Handler handler) {
    std::lock_guard lock(_mutex);
    _errors.push_back({_next, std::move(handler)});
    return _next++;
}

void WebGLClipboardMono::RemoveClipboardErrorReceived(HandlerId id) {
    std::lock_guard lock(_mutex);
    std::erase_if(_errors, [id](const Entry& e) { return e.id == id; });
}

// Handlers run outside the lock, so one may add or remove handlers.
std::vector<WebGLClipboardMono::Handler> WebGLClipboardMono::Snapshot(
    const std::vector<Entry>& list) {
    std::lock_guard lock(_mutex);
    std::vector<Handler> out;
    for (auto& e : list) out.push_back(e.handler);
    return out;
}

void WebGLClipboardMono::RaiseClipboardReceived(const std::string& clipped) {
    // A handler removed by an earlier one during this round still runs, since the copy was taken
    // first; one added now waits for the next round.
    auto handlers = Snapshot(_received);
    if (handlers.empty()) {
        engine::Log::Error("No event handler to receive the clipboard text!");
        return;
    }
    for (auto& h : handlers) h(clipped);
}

void WebGLClipboardMono::RaiseClipboardErrorReceived(const std::string& error) {
    auto handlers = Snapshot(_errors);
    if (handlers.empty()) {
        engine::Log::Error("No event handler to receive the clipboard error text!");
        return;
    }
    for (auto& h : handlers) h(error);
}

// Text is dropped silently unless the selected object has a TextInput that is active and enabled.
void WebGLClipboardMono::PasteIntoSelectedInput(const std::string& text) {
    if (auto* selected = engine::InputDispatcher::Selected())
        if (auto* input = selected->GetComponent<engine::TextInput>();
            input && input->IsActiveAndEnabled())
            input->Type(text);
}

void WebGLClipboardMono::OnEnable() {
    // The callbacks are held by the clipboard, so they capture a Ref they can test rather than a
    // bare this, and return false once the component is gone.
    engine::Ref<WebGLClipboardMono> self(this);
    g_active = this;
    engine::Clipboard::SetRelay([self](const std::string& text) {
        if (!self) return false;
        self->RaiseClipboardReceived(text);
        return true;
    });
    engine::Clipboard::SetErrorRelay([self](const std::string& error) {
        if (!self) return false;
        self->RaiseClipboardErrorReceived(error);
        return true;
    });
}

// If A is enabled and then B, disabling A returns here at once, while disabling B clears both
// relays.
void WebGLClipboardMono::OnDisable() {
    if (g_active != this) return;
    g_active = nullptr;
    engine::Clipboard::SetRelay({});
    engine::Clipboard::SetErrorRelay({});
}

void WebGLClipboardMono::OnDestroy() {
    // Harmless after an earlier OnDisable, because g_active no longer points here.
    OnDisable();
}

const engine::Operations& WebGLClipboardMono::OperationTable() {
    // Starts from a copy of Component's table so the inherited operations stay available beside
    // these two.
    static const engine::Operations ops =
        engine::Operations(Component::OperationTable())
            .Add("RaiseClipboardReceived", &WebGLClipboardMono::RaiseClipboardReceived)
            .Add("RaiseClipboardErrorReceived", &WebGLClipboardMono::RaiseClipboardErrorReceived);
    return ops;
}

}  // namespace Zorbit
