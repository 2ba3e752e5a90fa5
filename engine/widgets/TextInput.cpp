/*
 * Edits one line of UTF-8 text through two byte offsets, the caret and the anchor, with the
 * selection lying between them. Typing and deleting go through Replace to Commit, which stores the
 * value and runs the change actions; moves and clicks go through SetCaret. Both paths end in
 * MovedCaret, which notes the time and scrolls the caret into view. Pointer positions become
 * offsets by way of the character edges the painter measured in LayOut, or an estimate until those
 * fit the shown text.
 */
#include "engine/widgets/TextInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Utf8.h"
#include "engine/input/Input.h"
#include "engine/widgets/Clipboard.h"

namespace engine {
namespace {

constexpr std::string_view DOT = "\u2022";
// Width of a character, in interface units, until the painter has measured the text.
constexpr float ESTIMATED_CHAR_WIDTH = 10;

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character. The end of
// the text counts as a start, so that it is a valid caret position.
bool Starts(std::string_view s, std::size_t i) {
    return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

std::size_t CountChars(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (Starts(s, i)) ++n;
    return n;
}

// Letters and digits of any script make words; blanks and each kind of mark make their own runs.
enum class Class { Word, Blank, Mark };
Class ClassAt(std::string_view s, std::size_t i) {
    unsigned char c = s[i];
    // Every byte of a non-ASCII character is 0x80 or above, so accented letters don't split a
    // word; non-ASCII punctuation counts as part of a word too.
    if (c >= 0x80 || std::isalnum(c) || c == '_') return Class::Word;
    if (c == ' ' || c == '\t') return Class::Blank;
    return Class::Mark;
}

// The text as one line of characters the input takes: line breaks become blanks, other control
// characters and malformed bytes go. A tab stays: the tabbing helper turns it into navigation.
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        // Drops the CR and leaves the LF to make the blank, so a CRLF gives one blank and not two.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            out += ' ';
            ++i;
            continue;
        }
        std::size_t len = utf8::CharLength(text, i);
        if (len == 0) {
            ++i;
            continue;
        }
        if (len == 1 && ((c < 0x20 && c != '\t') || c == 0x7F)) {
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace

void TextInput::SetValue(std::string value) {
    // The size is read before the value is moved away, and the caret is in place before the change
    // actions can look at it.
    _caret = _anchor = value.size();
    Commit(std::move(value));
}

// Everything is up to date before OnChange runs, so its actions see the new value and caret. An
// edit that leaves the text the same still counts as a caret move.
void TextInput::Commit(std::string value) {
    if (value == _value) {
        MovedCaret();
        return;
    }
    _value = std::move(value);
    MovedCaret();
    OnChange.Run();
}

bool TextInput::IsSelected() const {
    return InputDispatcher::Selected() == OwnerPtr();
}

// Puts `with` in place of the bytes [begin, end) and the caret after it: in "hello", replacing 1
// to 3 with "a" gives "halo" and caret 2. It works on a copy so that Commit can compare old and
// new.
void TextInput::Replace(std::size_t begin, std::size_t end, std::string_view with) {
    std::string v = _value;
    v.replace(begin, end - begin, with);
    _caret = _anchor = begin + with.size();
    Commit(std::move(v));
}

// The limit counts characters, and those about to be replaced free their room. With a limit of 5
// and "bc" selected in "abcd", 2 characters are kept and 3 fit, so typing "wxyz" gives "awxyd".
void TextInput::Type(std::string_view text) {
    std::string line = OneLine(text);
    if (line.empty()) return;
    auto [begin, end] = Selection();
    std::size_t room = std::string::npos;
    if (CharacterLimit > 0) {
        std::size_t kept =
            CountChars(_value) - CountChars(std::string_view(_value).substr(begin, end - begin));
        // SetValue doesn't apply the limit, so the kept text may already exceed it; the test keeps
        // the unsigned subtraction from wrapping round to a huge room.
        room = kept >= std::size_t(CharacterLimit) ? 0 : std::size_t(CharacterLimit) - kept;
    }
    std::size_t cut = 0, chars = 0;
    while (cut < line.size() && chars < room) {
        cut += std::max<std::size_t>(1, utf8::CharLength(line, cut));
        ++chars;
    }
    // Full: the selection stays as it was rather than being typed away for nothing.
    if (cut == 0) return;
    Replace(begin, end, std::string_view(line).substr(0, cut));
}

// Word steps stop at the beginning of a word: in "foo, bar" they go from 8 to 5, then to 0. In a
// masked input a word step goes all the way to the start, so it doesn't give away where the words
// lie.
std::size_t TextInput::Prev(std::size_t i, bool word) const {
    std::string_view v = _value;
    if (i == 0) return 0;
    if (word && Masked) return 0;
    auto back = [&](std::size_t j) {
        do --j;
        while (j > 0 && !Starts(v, j));
        return j;
    };
    if (!word) return back(i);
    // Over the blanks and marks before the caret, then over the word before them.
    while (i > 0 && ClassAt(v, back(i)) != Class::Word) i = back(i);
    while (i > 0 && ClassAt(v, back(i)) == Class::Word) i = back(i);
    return i;
}

// The mirror of Prev, but word steps stop at the end of a word: in "foo, bar" they go from 0 to 3,
// then to 8.
std::size_t TextInput::Next(std::size_t i, bool word) const {
    std::string_view v = _value;
    if (i >= v.size()) return v.size();
    if (word && Masked) return v.size();
    // Moves at least one byte, so the loops below end even where no character length can be read.
    auto fwd = [&](std::size_t j) { return j + std::max<std::size_t>(1, utf8::CharLength(v, j)); };
    if (!word) return std::min(v.size(), fwd(i));
    while (i < v.size() && ClassAt(v, i) != Class::Word) i = fwd(i);
    while (i < v.size() && ClassAt(v, i) == Class::Word) i = fwd(i);
    return std::min(v.size(), i);
}

// With a selection, `word` makes no difference: just the selection goes.
void TextInput::Backspace(bool word) {
    auto [begin, end] = Selection();
    if (begin != end) return Replace(begin, end, {});
    if (_caret == 0) return;
    Replace(Prev(_caret, word), _caret, {});
}

void TextInput::Delete(bool word) {
    auto [begin, end] = Selection();
    if (begin != end) return Replace(begin, end, {});
    if (_caret >= _value.size()) return;
    Replace(_caret, Next(_caret, word), {});
}

// Accepts any offset: past the end becomes the end, and one inside a character moves back to its
// start. This keeps later edits from cutting a character in two.
void TextInput::SetCaret(std::size_t offset, bool extend) {
    offset = std::min(offset, _value.size());
    while (offset > 0 && !Starts(_value, offset)) --offset;
    _caret = offset;
    if (!extend) _anchor = offset;
    MovedCaret();
}

void TextInput::MoveLeft(bool extend, bool word) {
    auto [begin, end] = Selection();
    // With 1 to 3 selected, Left lands on 1 and Right on 3, wherever the caret was. A word move
    // skips this and steps from the caret itself.
    if (!extend && begin != end && !word) return SetCaret(begin);
    SetCaret(Prev(_caret, word), extend);
}

void TextInput::MoveRight(bool extend, bool word) {
    auto [begin, end] = Selection();
    if (!extend && begin != end && !word) return SetCaret(end);
    SetCaret(Next(_caret, word), extend);
}

void TextInput::MoveHome(bool extend) {
    SetCaret(0, extend);
}

void TextInput::MoveEnd(bool extend) {
    SetCaret(_value.size(), extend);
}

void TextInput::SelectAll() {
    _anchor = 0;
    _caret = _value.size();
    MovedCaret();
}

bool TextInput::AllSelected() const {
    // An empty value has nothing to select and so doesn't count, though its selection would match.
    return !_value.empty() && Selection() == std::pair<std::size_t, std::size_t>(0, _value.size());
}

std::pair<std::size_t, std::size_t> TextInput::Selection() const {
    return {std::min(_caret, _anchor), std::max(_caret, _anchor)};
}

// A point just after a word belongs to that word: in "foo bar", offset 3 selects "foo" and offset
// 4 selects "bar". Elsewhere the character at the point decides, and the selection spreads both
// ways over its class.
void TextInput::SelectWordAt(std::size_t offset) {
    if (_value.empty()) return;
    if (Masked) return SelectAll();
    std::string_view v = _value;
    offset = std::min(offset, v.size());
    while (offset > 0 && !Starts(v, offset)) --offset;
    // At the end, or just after a word: the character before the point.
    std::size_t at = offset;
    if (at == v.size() ||
        (at > 0 && ClassAt(v, at) != Class::Word && ClassAt(v, Prev(at, false)) == Class::Word))
        at = Prev(at, false);
    Class c = ClassAt(v, at);
    std::size_t begin = at, end = at;
    while (begin > 0 && ClassAt(v, Prev(begin, false)) == c) begin = Prev(begin, false);
    while (end < v.size() && ClassAt(v, end) == c) end = Next(end, false);
    _anchor = begin;
    _caret = end;
    MovedCaret();
}

std::string TextInput::SelectedText() const {
    // Copy and Cut both get their text here, so for a masked input they fail without touching the
    // clipboard or the value.
    if (Masked) return {};
    auto [begin, end] = Selection();
    return _value.substr(begin, end - begin);
}

bool TextInput::Copy() const {
    std::string text = SelectedText();
    if (text.empty()) return false;
    Clipboard::SetText(text);
    return true;
}

bool TextInput::Cut() {
    // Text is removed once it has been handed to the clipboard; with nothing to copy, the value
    // stays as it is.
    if (!Copy()) return false;
    auto [begin, end] = Selection();
    Replace(begin, end, {});
    return true;
}

// Control turns the editing keys into their word forms, while the letter keys are taken with
// Control alone. A shortcut counts as taken even if it did nothing, such as a copy with no
// selection.
bool TextInput::TakeKey(const KeyEvent& e) {
    if (e.kind != KeyEvent::Kind::Press && e.kind != KeyEvent::Kind::Repeat) return false;
    // Control with Alt is AltGr on many layouts: it types characters, it is no shortcut.
    bool shortcut = e.control && !e.alt;
    switch (e.key) {
        case Key::Backspace:
            Backspace(shortcut);
            return true;
        case Key::Delete:
            Delete(shortcut);
            return true;
        case Key::LeftArrow:
            MoveLeft(e.shift, shortcut);
            return true;
        case Key::RightArrow:
            MoveRight(e.shift, shortcut);
            return true;
        case Key::Home:
            MoveHome(e.shift);
            return true;
        case Key::End:
            MoveEnd(e.shift);
            return true;
        default:
            break;
    }
    if (!shortcut) return false;
    switch (e.key) {
        case Key::A:
            SelectAll();
            return true;
        case Key::C:
            Copy();
            return true;
        case Key::X:
            Cut();
            return true;
        case Key::V:
            Clipboard::Paste(*this);
            return true;
        default:
            return false;
    }
}

std::string TextInput::ShownText() const {
    if (!Masked) return _value;
    std::string out;
    for (std::size_t i = 0, n = CountChars(_value); i < n; ++i) out += DOT;
    return out;
}

std::size_t TextInput::CharIndex(std::size_t offset) const {
    return CountChars(std::string_view(_value).substr(0, std::min(offset, _value.size())));
}

// Masked text is as long as its dots, not its value: in "éa", offset 2 is character 1, which lies
// one dot, or 3 bytes, into the shown text.
std::size_t TextInput::ShownOffset(std::size_t offset) const {
    return Masked ? CharIndex(offset) * DOT.size() : std::min(offset, _value.size());
}

Rect TextInput::TextArea() const {
    const Rect& b = Bounds();
    return {b.x + PADDING, b.y, std::max(0.0f, b.width - 2 * PADDING), b.height};
}

float TextInput::EdgeX(std::size_t charIndex) const {
    // Edges measured for another text than the one now shown are of no use.
    if (!_edges.empty() && _layoutText == ShownText())
        return _edges[std::min(charIndex, _edges.size() - 1)];
    return float(charIndex) * ESTIMATED_CHAR_WIDTH;
}

// Finds the nearest edge, not the character under the pointer. With estimated widths, 14 units
// into the text is nearer to edge 1 (at 10) than to edge 2 (at 20), while 16 gives edge 2. A tie
// goes to the earlier edge.
std::size_t TextInput::OffsetAt(float interfaceX) const {
    float x = interfaceX - TextArea().x + _scroll;
    std::size_t n = CountChars(_value), best = 0;
    float bestDistance = std::fabs(x - EdgeX(0));
    for (std::size_t i = 1; i <= n; ++i) {
        float d = std::fabs(x - EdgeX(i));
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    // The character index back to a byte offset.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < best; ++i)
        offset += std::max<std::size_t>(1, utf8::CharLength(_value, offset));
    return std::min(offset, _value.size());
}

// Scrolls no further than the caret needs. With an area 100 wide, 98 are usable; a caret at the
// end of 150 units of text gives a scroll of 52, and moving it back to 30 gives 30.
void TextInput::KeepCaretInView() const {
    const float width = TextArea().width;
    // Room for the caret's own stroke at the right edge.
    const float room = std::max(0.0f, width - 2);
    const float total = EdgeX(CountChars(_value));
    if (total <= room) {
        _scroll = 0;
        return;
    }
    float caret = EdgeX(CharIndex(_caret));
    if (caret - _scroll > room) _scroll = caret - room;
    if (caret < _scroll) _scroll = caret;
    // After a deletion the old scroll may reach too far; this closes the gap at the right. The
    // early return above ensures that total - room is positive.
    _scroll = std::clamp(_scroll, 0.0f, total - room);
}

void TextInput::MovedCaret() {
    _caretMovedAt = Time::RealTime();
    KeepCaretInView();
}

void TextInput::OnPress(bool pressed) {
    _dragging = pressed;
    if (!pressed) return;
    bool shift = Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
    // A plain press also sets the anchor, from which a drag then selects; with Shift the old
    // anchor stays and the selection reaches to the click.
    SetCaret(OffsetAt(InputDispatcher::PointerPosition().x), shift);
}

void TextInput::OnDoubleClick() {
    SelectWordAt(OffsetAt(InputDispatcher::PointerPosition().x));
}

void TextInput::OnFrame() {
    if (!_dragging) return;
    // Asks the dispatcher as well, so a drag ends even if the release was not reported to this
    // input.
    if (InputDispatcher::Pressed() != OwnerPtr()) {
        _dragging = false;
        return;
    }
    // Runs in each frame of the drag, even with a still pointer, so holding it beyond the edge of
    // a long text keeps scrolling.
    SetCaret(OffsetAt(InputDispatcher::PointerPosition().x), true);
}

}  // namespace engine
