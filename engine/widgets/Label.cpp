/*
 * Replaces the label's text, directly or from the localization table, and marks the widget changed
 * each time. One listener, connected at the first non-empty key, serves later keys too.
 */
#include "engine/widgets/Label.h"

#include "engine/core/Ref.h"

namespace engine {

void Label::SetText(std::string text) {
    _key.clear();
    _text = std::move(text);
    MarkChanged();
}

void Label::SetKey(std::string key) {
    _key = std::move(key);
    // The text on show stays; the listener remains connected but Relocalize ignores an empty key.
    if (_key.empty()) return;
    if (!_listener.Connected()) {
        // The listener holds a Ref, not this, so a late call after the label's destruction does
        // nothing.
        Ref<Label> self(this);
        _listener = Localization::AddListener([self] {
            if (auto* l = self.Get()) l->Relocalize();
        });
    }
    Relocalize();
}

void Label::Relocalize() {
    if (_key.empty()) return;
    _text = Localization::Get(_key);
    MarkChanged();
}

const Operations& Label::OperationTable() {
    static const Operations ops = Operations(Widget::OperationTable())
                                      .Add("SetText", &Label::SetText)
                                      .Add("SetKey", &Label::SetKey);
    return ops;
}

}  // namespace engine
