/*
 * Edits a UTF-8 string by whole characters. Type and Backspace build a new value and hand it to
 * SetValue, which stores it and runs OnChange only when it differs.
 */
#include "engine/widgets/TextInput.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/InputDispatcher.h"

namespace engine {
namespace {
// Characters, not bytes: a UTF-8 continuation byte starts no character.
std::size_t CountChars(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

void TextInput::SetValue(std::string value) {
    // Cleared before the comparison, so setting an equal value ends the selection too.
    _allSelected = false;
    if (value == _value) return;
    _value = std::move(value);
    OnChange.Run();
}

bool TextInput::IsSelected() const {
    return InputDispatcher::Selected() == OwnerPtr();
}

void TextInput::Type(std::string_view text) {
    if (text.empty()) return;
    std::string v = _allSelected ? std::string() : _value;
    std::size_t count = CountChars(v);
    for (std::size_t i = 0; i < text.size();) {
        // The lead byte gives the length: 0xC3 takes 2 bytes, 0xE2 takes 3.
        std::size_t len = 1;
        unsigned char c = text[i];
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        // Stops further characters only; a value already over the limit is not shortened.
        if (CharacterLimit > 0 && count >= std::size_t(CharacterLimit)) break;
        v.append(text.substr(i, len));
        ++count;
        i += len;
    }
    SetValue(std::move(v));
}

void TextInput::Backspace() {
    if (_allSelected) {
        SetValue("");
        return;
    }
    if (_value.empty()) return;
    std::string v = _value;
    // Steps back over continuation bytes to the lead byte: "aé" is 3 bytes, so i goes from 2 to 1
    // and "a" is left.
    std::size_t i = v.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(v[i]) & 0xC0) == 0x80) --i;
    v.erase(i);
    SetValue(std::move(v));
}

}  // namespace engine
