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
    ActionList<TextInput> OnChange;

    bool IsSelected() const;
    // Typing: appends the characters (up to the limit); Backspace takes the last one away.
    // While the whole value is selected, typing replaces it and Backspace clears it.
    void Type(std::string_view text);
    void Backspace();

    // The whole value as one selection (as when a filled field is entered); any change of the
    // value ends it.
    void SelectAll() { _allSelected = !_value.empty(); }
    void ClearSelection() { _allSelected = false; }
    bool AllSelected() const { return _allSelected; }

private:
    std::string _value;
    bool _allSelected = false;
};

}  // namespace engine
