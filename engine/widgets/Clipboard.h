#pragma once
// The system clipboard as text inputs see it: the window's (SDL's) while video is up, else one
// kept in this process (headless runs copy and paste too), or a source set by tests. Ctrl+V in the
// selected text input hands the clipboard's text to the paste relay when one is set, else types
// it into the input. In the browser a copy also goes to the page's clipboard, and a paste comes
// from the page (Received), which reads the clipboard on the player's paste.
#include <functional>
#include <optional>
#include <string>

namespace engine {

class Clipboard {
public:
    using Source = std::function<std::optional<std::string>()>;
    // Answers whether it took the text; one that did not leaves it to the input.
    using Relay = std::function<bool(const std::string&)>;
    // Answers whether it took the error text.
    using ErrorRelay = std::function<bool(const std::string&)>;

    // The clipboard's text; none when it is empty or cannot be read.
    static std::optional<std::string> Text();
    // Puts text on the clipboard (Ctrl+C, Ctrl+X).
    static void SetText(const std::string& text);
    // Replaces where the text comes from (empty: the window's clipboard).
    static void SetSource(Source source);
    // Where pasted text goes instead of straight into the input (empty: straight in).
    static void SetRelay(Relay relay);
    static bool HasRelay();
    // Where the page's clipboard errors go (empty: logged as a warning).
    static void SetErrorRelay(ErrorRelay relay);
    // Text the page pasted: the relay's, else typed into the selected text input.
    static void Received(const std::string& text);
    // The page could not read its clipboard: the error relay's, else a warning in the log.
    static void ErrorReceived(const std::string& error);
    // A paste into the selected input: the relay's, or typed into it.
    static void Paste(class TextInput& input);
    // Forgets the text kept in this process (a new run starts with an empty clipboard).
    static void Reset();
};

}  // namespace engine
