#pragma once
// The clipboard relay: the page hosting the web build calls it by name with the clipboard's
// text; on the desktop, Ctrl+V in a text input comes through it with the system clipboard's
// text. It passes the text to whoever listens, and to nobody else: a scene that wants pastes in
// its text inputs adds PasteIntoSelectedInput as a listener.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/widgets/TextInput.h"

namespace Zorbit {

class WebGLClipboardMono : public engine::Component {
public:
    using Handler = std::function<void(const std::string&)>;
    using HandlerId = std::uint64_t;

    // Adding and removing may happen at any time, from any thread.
    HandlerId AddClipboardReceived(Handler handler);
    void RemoveClipboardReceived(HandlerId id);
    HandlerId AddClipboardErrorReceived(Handler handler);
    void RemoveClipboardErrorReceived(HandlerId id);

    void RaiseClipboardReceived(const std::string& clipped);
    void RaiseClipboardErrorReceived(const std::string& error);

    // The listener scenes add so that pasted text goes into the selected text input, at its
    // caret and in place of its selection.
    static void PasteIntoSelectedInput(const std::string& text);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

private:
    struct Entry {
        HandlerId id;
        Handler handler;
    };
    std::vector<Handler> Snapshot(const std::vector<Entry>& list);
    std::mutex _mutex;
    std::vector<Entry> _received, _errors;
    HandlerId _next = 1;
};

// The text input of the web build: the toolkit's own.
using WebGLUIInput = engine::TextInput;
// Holds nothing.
class WebGLClipboard {};

}  // namespace Zorbit
