#pragma once
// Label: a line of text. Given a localization key, it shows that key's text in the current
// language and follows language changes; setting the text directly drops the key.
#include <string>

#include "engine/widgets/Localization.h"
#include "engine/widgets/Widget.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

class Label : public Widget {
public:
    Label() = default;
    explicit Label(Rect bounds, std::string text = "") : Widget(bounds), _text(std::move(text)) {}

    const std::string& Text() const { return _text; }
    void SetText(std::string text);
    const std::string& Key() const { return _key; }
    // Shows the key's text now and after every language change; the empty key stops following.
    void SetKey(std::string key);
    int FontSize() const { return _fontSize; }
    void SetFontSize(int size) {
        _fontSize = size;
        MarkChanged();
    }

    // How the text sits in the rectangle; long text wraps at the rectangle's width when Wrap is
    // on. Font: a file name in the font folder (empty: the default font).
    TextAlign Align = TextAlign::Left;
    TextVerticalAlign VerticalAlign = TextVerticalAlign::Middle;
    bool Wrap = true;
    std::string Font;

    static const Operations& OperationTable();
    const Operations& GetOperations() const override { return OperationTable(); }

private:
    void Relocalize();
    std::string _text;
    std::string _key;
    int _fontSize = 20;
    Subscription _listener;
};

}  // namespace engine
