#pragma once
// TextInput: an editable one-line text value with a caption label; typing reaches it while it is
// the keyboard-selected object. It edits as players expect of any text box: a caret and a
// selection (from the caret to its anchor), placed by clicks and drags, moved and extended by the
// keys, replaced by typing; the text scrolls sideways to keep the caret in view. A masked input
// (a password) shows one dot per character and never gives its text out.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/widgets/Actions.h"
#include "engine/widgets/Element.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Label.h"

namespace engine {

struct KeyEvent;

class TextInput : public Element, public PointerReceiver {
public:
    using Element::Element;

    const std::string& Value() const { return _value; }
    // Sets the value with the caret at its end and no selection; the change actions run when it
    // differs.
    void SetValue(std::string value);
    // The caption shown with the input (its name or hint); may be none.
    Ref<Label> Caption;
    // Shown as dots (passwords); the value itself is unchanged, and it is never copied out.
    bool Masked = false;
    // Longest value in characters; 0 for no limit.
    int CharacterLimit = 0;
    ActionList<TextInput> OnChange;

    bool IsSelected() const;

    // Editing. Offsets are byte offsets into the value, always at the start of a character.
    // Typing replaces the selection and inserts at the caret, up to the limit; a line break
    // becomes a blank (the input holds one line).
    void Type(std::string_view text);
    // Takes away the selection, else the character (or with `word`, the word) before the caret.
    void Backspace(bool word = false);
    // Takes away the selection, else the character (or word) after the caret.
    void Delete(bool word = false);
    // Moves the caret one character (or word) left or right; `extend` keeps the anchor, so the
    // selection grows or shrinks. Without `extend`, a selection collapses to its own edge.
    void MoveLeft(bool extend = false, bool word = false);
    void MoveRight(bool extend = false, bool word = false);
    void MoveHome(bool extend = false);
    void MoveEnd(bool extend = false);
    void SetCaret(std::size_t offset, bool extend = false);
    std::size_t Caret() const { return _caret; }
    std::size_t Anchor() const { return _anchor; }

    void SelectAll();
    void ClearSelection() { _anchor = _caret; }
    bool AllSelected() const;
    bool HasSelection() const { return _anchor != _caret; }
    // The selection's [begin, end) offsets (begin == end: none).
    std::pair<std::size_t, std::size_t> Selection() const;
    // The word (or run of blanks or marks) around `offset`; a masked input selects it all.
    void SelectWordAt(std::size_t offset);
    // The selected text; nothing for a masked input.
    std::string SelectedText() const;

    // The clipboard: copy and cut give the selection to the clipboard (a masked input gives
    // nothing and keeps its text); paste goes through Clipboard::Paste.
    bool Copy() const;
    bool Cut();
    // A key of the frame as the selected input takes it: editing keys and Ctrl shortcuts;
    // false for keys it has no use for.
    bool TakeKey(const KeyEvent& event);

    // What is drawn: the value, or one dot per character when masked.
    std::string ShownText() const;
    // An offset into the value as an offset into ShownText().
    std::size_t ShownOffset(std::size_t valueOffset) const;

    // Room between the box's edges and its text, in interface units.
    static constexpr float PADDING = 6;
    // Where the text goes: the box less its padding.
    Rect TextArea() const;
    // Measures the shown text's character edges when `key` (what the text is drawn with) or the
    // text has changed since the last call: `width(bytes)` is the width in interface units of
    // the shown text's first `bytes` bytes. Then keeps the caret in view. The painter calls it
    // before drawing; without it the edges are estimated.
    template <class WidthFn>
    void LayOut(const std::string& key, WidthFn&& width) const {
        std::string shown = ShownText();
        if (key != _layoutKey || shown != _layoutText) {
            _edges.assign(1, 0.0f);
            for (std::size_t i = 1; i <= shown.size(); ++i)
                if (i == shown.size() || (static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80)
                    _edges.push_back(float(width(i)));
            _layoutKey = key;
            _layoutText = std::move(shown);
        }
        KeepCaretInView();
    }
    // How far the text is scrolled left, in interface units, so that the caret is in view.
    float ScrollOffset() const { return _scroll; }
    // The x of a character edge (by character index) from the text's start, in interface units.
    float EdgeX(std::size_t charIndex) const;
    // The offset of the character edge nearest to the interface point's x.
    std::size_t OffsetAt(float interfaceX) const;
    std::size_t CharIndex(std::size_t valueOffset) const;
    // Real time of the caret's last move or edit: its blink starts over there, so it shows.
    double CaretMovedAt() const { return _caretMovedAt; }

    void OnPress(bool pressed) override;
    void OnDoubleClick() override;
    void OnFrame() override;

private:
    void Replace(std::size_t begin, std::size_t end, std::string_view with);
    // Takes `value` once the caret is placed; OnChange runs only when the text differs.
    void Commit(std::string value);
    void KeepCaretInView() const;
    void MovedCaret();
    std::size_t Prev(std::size_t offset, bool word) const;
    std::size_t Next(std::size_t offset, bool word) const;

    std::string _value;
    std::size_t _caret = 0, _anchor = 0;
    // Set while the mouse button that pressed on this input is held: drags extend from there.
    bool _dragging = false;
    double _caretMovedAt = 0;
    // What the painter measured, and the scroll that follows: the view of the value, which
    // drawing keeps up to date.
    mutable std::string _layoutKey, _layoutText;
    mutable std::vector<float> _edges;
    mutable float _scroll = 0;
};

}  // namespace engine
