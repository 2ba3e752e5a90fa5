#pragma once
// TextInput: an editable text value with a caption label; typing reaches it while it is the
// keyboard-selected object.
#include <string>

#include "engine/core/Ref.h"
#include "engine/widgets/Actions.h"
#include "engine/widgets/Element.h"
#include "engine/widgets/Label.h"

namespace engine {

class TextInput : public Element {
public:
    using Element::Element;

    const std::string& Value() const { return _value; }
    // Sets the value; the change actions run when it differs.
    void SetValue(std::string value);
    // The caption shown with the input (its name or hint); may be none.
    Ref<Label> Caption;
    // Shown as dots (passwords); the value itself is unchanged.
    bool Masked = false;
    // Longest value in characters; 0 for no limit.
    int CharacterLimit = 0;
    ActionList OnChange;

    bool IsSelected() const;
    // Typing: appends the characters (up to the limit); Backspace takes the last one away.
    void Type(std::string_view text);
    void Backspace();

private:
    std::string _value;
};

}  // namespace engine
