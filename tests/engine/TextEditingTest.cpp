/*
 * Drives a text input with simulated keys, text and mouse, and checks its value, caret, selection,
 * scrolling and use of the clipboard. The fixture's helpers queue events and then step frames,
 * because the input hands events to the widget frame by frame instead of all at once. The last
 * test looks at that division itself, with an engine of its own and no widget. Caret and selection
 * positions are byte offsets into UTF-8 text, while the keys move by whole characters.
 */
#include <optional>

#include "Harness.h"
#include "engine/input/Input.h"
#include "engine/widgets/Clipboard.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/TextInput.h"

using namespace engine;

namespace {

// One text input of 300 x 40 at (100, 100), focused. Until a painter measures it, each
// character is taken as 10 interface units wide, and its text starts at x = 106.
class TextEditingTest : public testing_support::EngineTest {
protected:
    TextInput* input = nullptr;
    static constexpr float TEXT_X = 100 + TextInput::PADDING;

    void SetUp() override {
        EngineTest::SetUp();
        LoadScene([&] {
            auto* o = SceneObject::Create("Field");
            input = o->AddComponent<TextInput>(Rect{100, 100, 300, 40});
            o->AddComponent<BoxCollider>();
        });
        // Gives the field the focus directly, so keys reach it without a click that would also
        // move the caret.
        InputDispatcher::SetSelected(input->OwnerPtr());
    }

    // A key tapped with the modifiers held around it, as a keyboard sends it.
    void Keys(Key key, std::initializer_list<Key> held = {}) {
        for (Key k : held) Input::PressKey(k);
        Input::TapKey(key);
        for (Key k : held) Input::ReleaseKey(k);
        // A modifier's release waits for the frame after the key it was held for, so one frame
        // would not take in the whole sequence.
        Step(3);
    }
    void Type(const std::string& text) {
        Input::TypeText(text);
        Step();
    }
    std::string Selected() const {
        // Begin and end are byte offsets with begin first, whichever way the selection was made,
        // so they fit substr directly.
        auto [b, e] = input->Selection();
        return input->Value().substr(b, e - b);
    }
    // The mouse at the edge before character `index` of the text.
    static Vector2 At(int index) { return {TEXT_X + 10.0f * float(index) + 1, 120}; }
    // Clicks without a pause between them, so two calls at one place count as a double click.
    void Click(Vector2 p, std::initializer_list<Key> held = {}) {
        for (Key k : held) Input::PressKey(k);
        Input::MoveMouse(p);
        Input::PressMouse();
        Input::ReleaseMouse();
        for (Key k : held) Input::ReleaseKey(k);
        Step(3);
    }
};

TEST_F(TextEditingTest, KeysMoveTheCaretGrowTheSelectionAndEditAroundIt) {
    using K = Key;
    const K shift = K::LeftShift, ctrl = K::LeftControl;
    Type("hello world");
    EXPECT_EQ(input->Caret(), 11u);
    // Five steps back from 11 put the caret at 6, the start of "world".
    for (int i = 0; i < 5; ++i) Keys(K::LeftArrow, {shift});
    EXPECT_EQ(Selected(), "world");
    Type("there");
    EXPECT_EQ(input->Value(), "hello there") << "typing replaces the selection";
    Keys(K::Home);
    Keys(K::RightArrow, {ctrl});
    EXPECT_EQ(input->Caret(), 5u) << "Ctrl+Right goes to the end of the word";
    Keys(K::End, {shift});
    EXPECT_EQ(Selected(), " there");
    Keys(K::LeftArrow);
    EXPECT_EQ(input->Caret(), 5u) << "Left collapses a selection to its start";
    Keys(K::Delete);
    EXPECT_EQ(input->Value(), "hellothere");
    // Deleting the space joined the words with the caret still at 5, so the word part before it,
    // "hello", goes and "there" stays.
    Keys(K::Backspace, {ctrl});
    EXPECT_EQ(input->Value(), "there");
    Keys(K::A, {ctrl});
    EXPECT_TRUE(input->AllSelected());
    Keys(K::Backspace);
    EXPECT_EQ(input->Value(), "");
    // A held key's repeats act again; the press itself is seen once.
    Type("abcd");
    Input::PressKey(K::Backspace);
    // The press and this repeat delete one character each in the same frame, and the later repeat
    // a third, so "abcd" ends as "a". The release deletes nothing.
    Input::RepeatKey(K::Backspace);
    Step();
    Input::RepeatKey(K::Backspace);
    Input::ReleaseKey(K::Backspace);
    Step();
    EXPECT_EQ(input->Value(), "a");
    // Characters, not bytes: the caret steps over a whole accented letter.
    input->SetValue("añb");
    // SetValue leaves the caret at the end, so the first Left steps over "b". The second must take
    // both bytes of the accented letter.
    Keys(K::LeftArrow);
    Keys(K::LeftArrow, {shift});
    EXPECT_EQ(Selected(), "ñ");
}

TEST_F(TextEditingTest, TheLimitAndOneLineHoldForTypingAndPastes) {
    input->CharacterLimit = 5;
    Type("abc");
    Keys(Key::LeftArrow, {Key::LeftShift});
    Type("XYZW\r\nv\x01");  // one selected character goes: room for three more
    EXPECT_EQ(input->Value(), "abXYZ");
    // A limit of 0 means no limit: the text expected below has ten characters.
    input->CharacterLimit = 0;
    input->SetValue("");
    // A "\r\n" pair becomes one space, not two, and a lone "\n" becomes one as well.
    Type("two\r\nlines\n");
    EXPECT_EQ(input->Value(), "two lines ");
}

TEST_F(TextEditingTest, CopyCutAndPasteGoThroughTheClipboardButNeverOutOfAPassword) {
    const Key ctrl = Key::LeftControl;
    Type("abc def");
    Keys(Key::LeftArrow, {ctrl, Key::LeftShift});
    Keys(Key::C, {ctrl});
    EXPECT_EQ(Clipboard::Text(), std::optional<std::string>("def"));
    Keys(Key::Home);
    Keys(Key::V, {ctrl});
    EXPECT_EQ(input->Value(), "defabc def");
    // Pasting left the caret behind the new "def", at 3, so the selection covers the old "abc def"
    // only.
    Keys(Key::End, {Key::LeftShift});
    Keys(Key::X, {ctrl});
    EXPECT_EQ(input->Value(), "def");
    EXPECT_EQ(Clipboard::Text(), std::optional<std::string>("abc def"));

    input->Masked = true;
    input->SetValue("secret");
    EXPECT_EQ(input->ShownText(), "\u2022\u2022\u2022\u2022\u2022\u2022");
    Keys(Key::A, {ctrl});
    Keys(Key::C, {ctrl});
    Keys(Key::X, {ctrl});
    // Still the text of the earlier cut, so neither the copy nor the cut reached the clipboard.
    EXPECT_EQ(Clipboard::Text(), std::optional<std::string>("abc def"));
    EXPECT_EQ(input->Value(), "secret") << "a cut that copies nothing takes nothing away";
    EXPECT_EQ(input->SelectedText(), "");
    // The refused cut left everything selected, so the paste replaces the whole password.
    Keys(Key::V, {ctrl});
    EXPECT_EQ(input->Value(), "abc def") << "pasting into a password is fine";
}

TEST_F(TextEditingTest, ClicksPlaceTheCaretDragsSelectAndDoubleClicksTakeAWord) {
    input->SetValue("hello big world");
    Click(At(2));
    EXPECT_EQ(input->Caret(), 2u);
    EXPECT_FALSE(input->HasSelection());
    Click(At(9), {Key::LeftShift});
    EXPECT_EQ(Selected(), "llo big") << "Shift+click extends from the caret";
    // This is x = 387, still inside the field but far behind the 15 characters of text.
    Click(At(28));
    EXPECT_EQ(input->Caret(), 15u) << "past the end: at the end";

    // Press, move, release: the drag selects what it went over, backwards too.
    Input::MoveMouse(At(9));
    // Each move gets a frame of its own while the button is held. The selection is anchored at 9
    // and follows the mouse back to 4, which gives "o big".
    Input::PressMouse();
    Step();
    Input::MoveMouse(At(7));
    Step();
    Input::MoveMouse(At(4));
    Step();
    Input::ReleaseMouse();
    Step();
    EXPECT_EQ(Selected(), "o big");
    EXPECT_EQ(input->Caret(), 4u);

    // Four units into the "o" of "world", so the word is found from its middle.
    Click(At(11) + Vector2{3, 0});
    Click(At(11) + Vector2{3, 0});
    EXPECT_EQ(Selected(), "world");
    Click(At(9) + Vector2{3, 0});
    Click(At(9) + Vector2{3, 0});
    EXPECT_EQ(Selected(), "big") << "a double click just after a word takes the word";

    // A password's words are not told apart.
    input->Masked = true;
    Click(At(3));
    Click(At(3));
    EXPECT_TRUE(input->AllSelected());
}

TEST_F(TextEditingTest, ALongTextScrollsToKeepTheCaretInView) {
    // 40 characters of 10 units in a text area of 288.
    Type(std::string(40, 'm'));
    // The text area is the width of 300 less the padding of 6 on each side, and 2 units of it stay
    // free at the right. At the end of the text the caret is at 400, so the scroll is 400 - 286 =
    // 114.
    const float room = 288 - 2;
    EXPECT_FLOAT_EQ(input->ScrollOffset(), 400 - room);
    Keys(Key::Home);
    EXPECT_FLOAT_EQ(input->ScrollOffset(), 0);
    // The caret ends at 300, which is 14 units past the visible width, and the view moves by just
    // that much.
    for (int i = 0; i < 30; ++i) Keys(Key::RightArrow);
    EXPECT_FLOAT_EQ(input->ScrollOffset(), 300 - room) << "just enough to show the caret";
    // A click lands on the character drawn under it, scrolled as it is.
    Click({TEXT_X + 103, 120});
    // The click is at 103 + 14 = 117 units into the text, and the nearest edge is that of
    // character 12.
    EXPECT_EQ(input->Caret(), std::size_t((103 + 300 - room) / 10 + 0.5f));
    // Measured edges take over from the estimate, and text that fits shows from its start.
    input->SetValue("wide");
    // The callback gives the width of the first so many bytes; at 100 units each, the four letters
    // reach 400 and no longer fit.
    input->LayOut("font 20", [](std::size_t bytes) { return 100.0f * float(bytes); });
    EXPECT_FLOAT_EQ(input->EdgeX(4), 400);
    EXPECT_FLOAT_EQ(input->ScrollOffset(), 400 - room);
    Keys(Key::Backspace);
    Keys(Key::Backspace);
    // The text has changed, so it is measured again: two letters take 200 units, which fit, and
    // the scroll returns to 0.
    input->LayOut("font 20", [](std::size_t bytes) { return 100.0f * float(bytes); });
    EXPECT_FLOAT_EQ(input->ScrollOffset(), 0);
}

TEST(InputFrames, AFrameTakesEventsOnlyUpToOneThatChangesWhereTheNextGo) {
    // This test has no fixture, so it clears the static state itself before it creates its engine.
    testing_support::ResetStaticState();
    Engine engine;
    // Comes after the engine, because the input hooks its end-of-frame clean-up into the one that
    // is running.
    Input::Attach();
    // Describes what the current frame sees and then steps the engine, which lets the next queued
    // events in. "^" marks a release and quotes mark text.
    auto frame = [&] {
        std::string seen;
        for (auto& e : Input::KeyEvents()) {
            if (!seen.empty()) seen += ' ';
            if (e.kind == KeyEvent::Kind::Text)
                seen += "'" + e.text + "'";
            else
                seen += (e.kind == KeyEvent::Kind::Release ? "^" : "") +
                        std::string(e.control ? "ctrl+" : "") + KeyName(e.key);
        }
        // Mouse buttons are not among the key events, so they are added at the end whatever their
        // real order. A frame with nothing else begins with a space.
        if (Input::GetMouseButtonDown(0)) seen += " press";
        if (Input::GetMouseButtonUp(0)) seen += " release";
        engine.Step(1.0f / 60);
        return seen;
    };
    // What a window hands over at once when frames come slowly.
    Input::PressKey(Key::LeftControl);
    Input::TapKey(Key::A);
    Input::ReleaseKey(Key::LeftControl);
    Input::TypeText("Ann");
    Input::TapKey(Key::Tab);
    Input::TypeText("p");
    Input::TapKey(Key::P);
    Input::TapKey(Key::P);
    Input::PressMouse();
    Input::ReleaseMouse();
    Input::PressMouse();
    Input::TypeText("x");
    EXPECT_EQ(frame(), "LeftControl ctrl+A ^ctrl+A") << "Control stays held for its key";
    EXPECT_EQ(frame(), "^ctrl+LeftControl 'Ann' Tab ^Tab") << "a tap fits in one frame";
    EXPECT_EQ(frame(), "'p' P ^P");
    EXPECT_EQ(frame(), "P ^P press release") << "a key's second press waits, and a click fits";
    EXPECT_EQ(frame(), " press");
    EXPECT_EQ(frame(), "'x'") << "text after a press goes where the press put the focus";
    Input::MoveMouse({50, 50});
    Input::ReleaseMouse();
    EXPECT_EQ(frame(), "") << "a move with the button held is seen as held: a drag";
    EXPECT_EQ(frame(), " release");
    EXPECT_EQ(frame(), "");
    // The input is static, so queued events and held keys would otherwise reach the next test.
    Input::Reset();
}

}  // namespace
