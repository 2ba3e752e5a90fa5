#pragma once
// A scenario: a small text script that plays the game as a person would (clicks and hovers on
// objects by name, typing, keys, waits, screenshots), run by the headless runner and in the
// window alike. One step per line; blank lines and lines starting with # are skipped:
//
//   click NAME             press and release the left button over the object NAME
//   hover NAME             move the mouse over the object NAME
//   type TEXT              type the rest of the line (UTF-8, so accents and other scripts too)
//   key KEY [KEY...]       tap keys one frame apart: Tab, Return, Escape, Backspace, A, F11, ...
//   wait N frames          let N frames pass (a whole N up to a billion)
//   wait N s               let N real seconds pass (up to a million)
//   wait scene NAME        until NAME is the active scene
//   wait text NAME TEXT    until the label or text input NAME shows TEXT (the rest of the
//                          line; a password input shows one dot per character)
//   wait selection NAME TEXT  until the text input NAME shows TEXT selected
//   wait focus NAME        until the object NAME has the keyboard focus
//   wait clickable NAME    until a click at the centre of NAME lands on it (nothing covers it)
//                          and it has stopped moving
//   wait shown NAME        until the object NAME is shown (active in its hierarchy)
//   wait hidden NAME       until no object NAME is shown
//   wait quit              until the game quits (the last step: the run ends there)
//   screenshot FILE        write the frame just drawn as PNG (relative: in the screenshots folder)
//   timeout SECONDS        real seconds each later wait, timed ones too, may take before the
//                          scenario fails (default 30)
//   quit                   end the run (the scenario also ends the run after its last step)
//
// In a window on an X display, steps starting with x send real X events through xdotool (which
// must be installed), as a player's keyboard and mouse would; each waits until xdotool is done:
//
//   x click POINT          move the pointer there, press and release the left button
//   x doubleclick POINT    the same twice, quickly
//   x move POINT           move the pointer there (hover)
//   x drag POINT POINT     press at the first point, move to the second, release there
//   x key KEY [KEY...]     press and release each key in turn, with its modifiers: ctrl+a,
//                          shift+Tab, Return, BackSpace, Home (xdotool's names of X keys)
//   x keydown KEY [KEY...] / x keyup KEY [KEY...]   only press, only release
//   x type TEXT            type the rest of the line, key by key
//   x type-found FILE PATTERN  once FILE (relative: in the game's data folder) holds a match of
//                          the regular expression PATTERN, type its first group (of the last
//                          match): a code mailed to the player, say
//
// A POINT is an object NAME (or MENU/NAME), aimed at its centre, or NAME@FX,FY for the point at
// the fractions FX, FY (0 to 1) of its width and height from its top left corner.
//
// An object is found by its name among the shown objects, or as MENU/NAME below the shown
// object MENU; a click aims at the centre of its
// collider, else of its widget. A step that can't be done (no such object, a wait that timed
// out) fails the scenario with the line's number and why; a number that is not finite or out of
// range is refused when the script is read, and a message quotes a short prefix of a bad word.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace apps {

struct ScenarioStep {
    int line = 0;
    std::string verb;  // click, hover, type, key, wait, screenshot, timeout, quit, x
    std::string what;  // frames, s, scene, text, selection, focus, clickable, shown, hidden
                       // (for wait);
                       // click, doubleclick, move, drag, key, keydown, keyup, type (for x)
    std::vector<std::string> words;  // the step's arguments
    std::string rest;                // the text of type, and of wait text
    double number = 0;
};

// Thrown by ParseScenario with the line's number in the message.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<ScenarioStep> ParseScenario(const std::string& text);

class RealInputCommand;

class ScenarioPlayer {
public:
    // `baseDir`: where relative screenshot paths lead. `say` receives one line per step done.
    ScenarioPlayer(std::vector<ScenarioStep> steps, std::filesystem::path baseDir,
                   std::function<void(const std::string&)> say = {});
    ~ScenarioPlayer();
    ScenarioPlayer(const ScenarioPlayer&) = delete;
    ScenarioPlayer& operator=(const ScenarioPlayer&) = delete;

    // Plays in `engine`'s frames (a hook at each frame's end, so fed input is seen by the whole
    // next frame); scene loads do not end it.
    void Attach(engine::Engine& engine);

    // The game asked to quit: a scenario waiting for that has finished.
    void GameQuit();
    bool Finished() const { return _finished; }
    bool Failed() const { return !_failure.empty(); }
    const std::string& Failure() const { return _failure; }
    int Screenshots() const { return _screenshots; }

private:
    void Advance();
    bool Do(const ScenarioStep& step);  // false while the step still waits
    void Fail(const ScenarioStep& step, const std::string& why);
    bool DoReal(const ScenarioStep& step);
    bool TimedOut(const ScenarioStep& step, const std::string& why);

    std::vector<ScenarioStep> _steps;
    std::filesystem::path _baseDir;
    std::function<void(const std::string&)> _say;
    std::size_t _next = 0;
    int _framesWaited = 0;
    double _stepStartGame = -1, _stepStartReal = -1;
    double _timeout = 30;
    std::size_t _keyIndex = 0;
    bool _released = true;
    bool _finished = false;
    int _screenshots = 0;
    std::string _failure;
    std::string _pendingShot;
    engine::Engine* _engine = nullptr;
    engine::Subscription _hook;
    // Real input: the xdotool command running for the step, and the window it aims at.
    std::unique_ptr<RealInputCommand> _command;
    std::string _window;
    bool _searching = false, _commandStarted = false;
    // Where the object a step waits to click was last seen, and for how many frames there.
    engine::Rect _lastRect{};
    int _restingFrames = 0;
};

}  // namespace apps
