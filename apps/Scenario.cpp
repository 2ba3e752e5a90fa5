/*
 * Parses a scenario script into steps and plays them against the running game, a little each
 * frame. ParseScenario checks the whole script first, so most mistakes stop the run before the
 * first step, and the player relies on those checks. Attach hooks Advance to the end of each
 * frame; Advance starts the current step, asks Do whether it is over, and moves on or tries again
 * next frame. Steps starting with `x` go through DoReal, which drives xdotool as a child process.
 * A failure is recorded by Fail, which also ends the run.
 */
#include "apps/Scenario.h"

#include <fmt/format.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "apps/RealInput.h"
#include "engine/core/FloatText.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/image/Image.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/store/DataFolders.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Element.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/TextInput.h"

namespace apps {

namespace {

// The carriage return counts as a blank, so scripts with Windows line ends parse the same.
std::string Trim(std::string s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The first word of `s` and what follows it (leading blanks dropped).
std::pair<std::string, std::string> Split(const std::string& s) {
    // Trimmed first, so a blank found here always follows a word: " wait  5 s" gives "wait" and "5
    // s".
    auto t = Trim(s);
    auto space = t.find_first_of(" \t");
    if (space == std::string::npos) return {t, ""};
    return {t.substr(0, space), Trim(t.substr(space))};
}

// A word of the script as quoted in a message: at most a short prefix, so that a huge word
// gives a line of a readable size.
std::string Quote(const std::string& word) {
    constexpr std::size_t SHOWN = 64;
    if (word.size() <= SHOWN) return "'" + engine::Escaped(word) + "'";
    return "'" + engine::Escaped(word.substr(0, SHOWN)) + "...' (" + std::to_string(word.size()) +
           " bytes)";
}

// The most a wait or a timeout may be: about eleven days, or a billion frames.
constexpr double MAX_SECONDS = 1e6;
// Fits in an int, which Do relies on when it converts the number of frames.
constexpr double MAX_FRAMES = 1e9;

// A finite number from 0 to `max`; a whole one when `whole`.
double Number(const std::string& word, int line, double max, bool whole) {
    double value = 0;
    // The conversion must use up the whole word, so "5x" is refused, as are infinities and NaN.
    // With `whole`, 2.5 is refused but 3.0 passes.
    auto [end, ec] = engine::NumberFromChars(word.data(), word.data() + word.size(), value);
    bool ok = ec == std::errc() && end == word.data() + word.size() && std::isfinite(value) &&
              value >= 0 && value <= max && (!whole || std::floor(value) == value);
    if (!ok)
        throw ScenarioError(fmt::format("line {}: {} is not a {}number from 0 to {}", line,
                                        Quote(word), whole ? "whole " : "", max));
    return value;
}

// Searches depth first and returns the first match. An inactive child is skipped along with its
// whole subtree, so what is found is active all the way up to `o`.
engine::SceneObject* Below(engine::SceneObject& o, const std::string& name) {
    for (auto& child : o.Children()) {
        if (!child->ActiveSelf()) continue;
        if (child->Name() == name) return child.get();
        if (auto* found = Below(*child, name)) return found;
    }
    return nullptr;
}

// "Name", or "Menu/Name" for the object Name below the shown object Menu.
engine::SceneObject* Shown(const std::string& path) {
    // Each part is looked for at any depth below the one before. "Menu/Panel/OK" finds Menu, then
    // with slash = 4 and next = 10 takes the 5 characters of "Panel", then takes the rest, "OK",
    // as no slash follows. A part that isn't found ends the walk with null.
    auto slash = path.find('/');
    auto* o = engine::SceneObject::Find(path.substr(0, slash), false);
    while (o && slash != std::string::npos) {
        auto next = path.find('/', slash + 1);
        o = Below(*o, path.substr(slash + 1, next - slash - 1));
        slash = next;
    }
    return o;
}

// The first group of the last match of `pattern` in the file (relative: in the game's data
// folder); none while the file is missing or holds no match.
std::optional<std::string> LastMatch(const std::string& file, const std::string& pattern) {
    std::filesystem::path path(file);
    // Reads the file afresh on each call, as DoReal calls this again each frame until text
    // appears. The last match wins, so in a file that grows at its end the newest entry is used:
    // `code (\d+)` over "code 12 code 34" gives "34". ParseScenario has made sure that group 1
    // exists.
    if (path.is_relative()) path = engine::DataFolders::DataDir() / path;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::regex re(pattern);
    std::optional<std::string> last;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), re); it != std::sregex_iterator();
         ++it)
        last = (*it)[1].str();
    return last;
}

engine::Rect RectOf(const engine::SceneObject& o) {
    // The collider's rectangle comes before the drawn bounds. An object with neither gives a
    // default rectangle.
    if (auto* c = o.GetComponent<engine::Collider>()) return c->ScreenRect();
    if (auto* e = engine::Element::MainOf(o)) return e->Bounds();
    return {};
}

// "NAME" or "NAME@FX,FY": the object's path and the point's fractions of its rectangle.
struct PointSpec {
    std::string path;
    float fx = 0.5f, fy = 0.5f;
};
std::optional<PointSpec> ParsePoint(const std::string& word) {
    PointSpec p;
    auto at = word.find('@');
    p.path = word.substr(0, at);
    if (p.path.empty()) return std::nullopt;
    if (at == std::string::npos) return p;
    std::string rest = word.substr(at + 1);
    auto comma = rest.find(',');
    if (comma == std::string::npos) return std::nullopt;
    auto fraction = [](const std::string& t, float& out) {
        auto [end, ec] = engine::NumberFromChars(t.data(), t.data() + t.size(), out);
        return ec == std::errc() && end == t.data() + t.size() && out >= 0 && out <= 1;
    };
    if (!fraction(rest.substr(0, comma), p.fx) || !fraction(rest.substr(comma + 1), p.fy))
        return std::nullopt;
    return p;
}

}  // namespace

// Throws ScenarioError at the first bad line. Blank lines and comments are counted too, so the
// number in a message matches the script as an editor shows it.
std::vector<ScenarioStep> ParseScenario(const std::string& text) {
    std::vector<ScenarioStep> steps;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        auto trimmed = Trim(raw);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        ScenarioStep step;
        step.line = line;
        auto [verb, rest] = Split(trimmed);
        step.verb = verb;
        // `form` is the usage shown to the script's writer when the check doesn't hold.
        auto need = [&](bool ok, const char* form) {
            if (!ok) throw ScenarioError(fmt::format("line {}: expected '{}'", line, form));
        };
        if (verb == "click" || verb == "hover") {
            need(!rest.empty() && rest.find_first_of(" \t") == std::string::npos,
                 "click|hover NAME");
            step.words = {rest};
        } else if (verb == "type") {
            // The text is taken as written after one separating blank, so it may end in spaces.
            auto at = raw.find("type") + 4;
            step.rest = at < raw.size() ? raw.substr(at + 1) : "";
            if (!step.rest.empty() && step.rest.back() == '\r') step.rest.pop_back();
        } else if (verb == "key") {
            need(!rest.empty(), "key KEY [KEY...]");
            std::istringstream words(rest);
            for (std::string w; words >> w;) {
                // Checked here so that Do can dereference the result of KeyFromName without a
                // test.
                if (!engine::KeyFromName(w))
                    throw ScenarioError(fmt::format("line {}: unknown key {}", line, Quote(w)));
                step.words.push_back(w);
            }
        } else if (verb == "wait") {
            auto [first, more] = Split(rest);
            if (first == "quit") {
                need(more.empty(), "wait quit");
                step.what = "quit";
            } else if (first == "scene" || first == "shown" || first == "hidden") {
                // The rest of the line is the name, so it may contain blanks, which focus and
                // clickable refuse.
                need(!more.empty(), "wait scene|shown|hidden NAME");
                step.what = first;
                step.words = {more};
            } else if (first == "focus" || first == "clickable") {
                need(!more.empty() && more.find_first_of(" \t") == std::string::npos,
                     "wait focus|clickable NAME");
                step.what = first;
                step.words = {more};
            } else if (first == "text" || first == "selection") {
                // TEXT may be left out: `wait text NAME` then waits until NAME shows nothing.
                auto [name, value] = Split(more);
                need(!name.empty(),
                     first == "text" ? "wait text NAME TEXT" : "wait selection NAME TEXT");
                step.what = first;
                step.words = {name};
                step.rest = value;
            } else {
                // Anything else has to be a number and a unit. Frames must be whole, while seconds
                // may be fractions, as in `wait 2.5 s`.
                auto [unit, extra] = Split(more);
                need(!first.empty() && extra.empty() &&
                         (unit == "frames" || unit == "frame" || unit == "s"),
                     "wait N frames|s");
                step.what = unit == "s" ? "s" : "frames";
                step.number = unit == "s" ? Number(first, line, MAX_SECONDS, false)
                                          : Number(first, line, MAX_FRAMES, true);
            }
        } else if (verb == "x") {
            auto [what, args] = Split(rest);
            step.what = what;
            std::istringstream words(args);
            for (std::string w; words >> w;) step.words.push_back(w);
            std::size_t points = what == "drag" ? 2 : 1;
            if (what == "click" || what == "doubleclick" || what == "move" || what == "drag") {
                need(step.words.size() == points,
                     what == "drag" ? "x drag POINT POINT" : "x click|doubleclick|move POINT");
                for (auto& w : step.words)
                    if (!ParsePoint(w))
                        throw ScenarioError(
                            fmt::format("line {}: {} is no NAME or NAME@FX,FY", line, Quote(w)));
            } else if (what == "key" || what == "keydown" || what == "keyup") {
                need(!step.words.empty(), "x key|keydown|keyup KEY [KEY...]");
            } else if (what == "type") {
                // As for type: the text as written after one separating blank.
                auto at = raw.find("type", raw.find('x') + 1) + 4;
                step.rest = at < raw.size() ? raw.substr(at + 1) : "";
                if (!step.rest.empty() && step.rest.back() == '\r') step.rest.pop_back();
                step.words.clear();
            } else if (what == "type-found") {
                // The file ends at the first blank, while the pattern is the rest of the line and
                // may contain blanks.
                auto [file, pattern] = Split(args);
                need(!file.empty() && !pattern.empty(), "x type-found FILE PATTERN");
                try {
                    // Compiled only as a test, so that a bad pattern is refused now and not in the
                    // middle of play. A group is required because LastMatch returns group 1.
                    std::regex check(pattern);
                    need(check.mark_count() >= 1, "x type-found FILE PATTERN (with a group)");
                } catch (const std::regex_error&) {
                    throw ScenarioError(
                        fmt::format("line {}: {} is no pattern", line, Quote(pattern)));
                }
                step.words = {file};
                step.rest = pattern;
            } else {
                throw ScenarioError(
                    fmt::format("line {}: unknown real input {}", line, Quote("x " + what)));
            }
        } else if (verb == "screenshot") {
            need(!rest.empty(), "screenshot FILE");
            step.words = {rest};
        } else if (verb == "timeout") {
            need(!rest.empty(), "timeout SECONDS");
            step.number = Number(rest, line, MAX_SECONDS, false);
        } else if (verb == "quit") {
            need(rest.empty(), "quit");
        } else {
            throw ScenarioError(fmt::format("line {}: unknown step {}", line, Quote(verb)));
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

ScenarioPlayer::ScenarioPlayer(std::vector<ScenarioStep> steps, std::filesystem::path baseDir,
                               std::function<void(const std::string&)> say)
    : _steps(std::move(steps)),
      _baseDir(std::move(baseDir)),
      _say(std::move(say)),
      _command(std::make_unique<RealInputCommand>()) {}

// The hook's subscription ends it, in its own engine only.
ScenarioPlayer::~ScenarioPlayer() = default;

void ScenarioPlayer::Attach(engine::Engine& eng) {
    engine::Input::Attach();
    _engine = &eng;
    // The subscription is a member, so destroying the player takes the hook off before `this`
    // dangles.
    _hook = eng.AddHook(engine::FramePhase::EndOfFrame, [this] { Advance(); });
}

void ScenarioPlayer::GameQuit() {
    // For a loop that ended before Advance could see the quit. Only a scenario whose one remaining
    // step is `wait quit` is completed here; with other steps left, it stays unfinished and the
    // caller can tell.
    if (_finished) return;
    // A real click that quits the game may end it before xdotool itself has ended.
    if (_next + 2 == _steps.size() && _steps[_next].verb == "x" && _commandStarted) {
        _command->Stop();
        ++_next;
    }
    if (_next < _steps.size() && _steps[_next].verb == "wait" && _steps[_next].what == "quit" &&
        _next + 1 == _steps.size()) {
        _next = _steps.size();
        _finished = true;
    }
}

// Doesn't throw: it only sets the state, so the caller has to return right after it.
void ScenarioPlayer::Fail(const ScenarioStep& step, const std::string& why) {
    _command->Stop();
    _failure = fmt::format("line {} ({}): {}", step.line, step.verb, why);
    _finished = true;
    if (_engine) _engine->Quit();
}

// Runs once a frame. Steps that feed no input can follow each other within one frame, while a
// click takes two: the press in the first and the release in the next, with the following step a
// frame later.
void ScenarioPlayer::Advance() {
    if (_finished) return;
    if (!_released) {
        // The press of a click was seen by one whole frame; now the release.
        engine::Input::ReleaseMouse(0);
        _released = true;
        return;
    }
    while (_next < _steps.size() && !_finished) {
        const auto& step = _steps[_next];
        // A negative start marks a step not begun yet, so the clocks and counters are set once and
        // not on each retry.
        if (_stepStartReal < 0) {
            _stepStartReal = engine::Time::RealTime();
            _stepStartGame = engine::Time::GameTime();
            _framesWaited = 0;
            _keyIndex = 0;
        }
        if (!Do(step)) {
            // Counted after the try: `wait 3 frames` fails its check at 0, 1 and 2 and passes at
            // 3, three frames after the first look.
            ++_framesWaited;
            return;
        }
        // Do also returns true for a step that failed and for `quit`; neither is to be reported as
        // done.
        if (_finished) return;
        if (_say) _say(fmt::format("  line {}: {} done", step.line, step.verb));
        ++_next;
        _stepStartReal = -1;
        // Steps that feed input end this frame's turn, so each input is seen by its own frame.
        if (step.verb == "click" || step.verb == "hover" || step.verb == "type" ||
            step.verb == "key" || step.verb == "x")
            return;
    }
    if (_next >= _steps.size() && !_finished) {
        _finished = true;
        if (_engine) _engine->Quit();
    }
}

// Returns true when the step is over, whether done or failed, and false to be called again next
// frame. Failure shows in _finished, not in the result.
bool ScenarioPlayer::Do(const ScenarioStep& step) {
    using engine::Input;
    const std::string& v = step.verb;
    if (v == "click" || v == "hover") {
        auto* o = Shown(step.words[0]);
        if (!o) {
            Fail(step, fmt::format("no object {} is shown", Quote(step.words[0])));
            return true;
        }
        engine::Rect r = RectOf(*o);
        // The middle: a rectangle at 100, 40 that is 80 wide and 20 high gives 140, 50.
        Input::MoveMouse({r.x + r.width / 2, r.y + r.height / 2});
        if (v == "click") {
            Input::PressMouse(0);
            // Makes the next Advance do nothing but release the button.
            _released = false;
        }
        return true;
    }
    if (v == "type") {
        Input::TypeText(step.rest);
        return true;
    }
    if (v == "key") {
        // One key per frame, so a focus move and the key after it act in order.
        Input::TapKey(*engine::KeyFromName(step.words[_keyIndex]));
        // For `key Tab Return` the first frame taps Tab and returns false at index 1; the second
        // taps Return and ends the step at index 2.
        if (++_keyIndex < step.words.size()) return false;
        return true;
    }
    if (v == "x") return DoReal(step);
    if (v == "timeout") {
        // Stays in force for the later steps, until another `timeout` changes it.
        _timeout = step.number;
        return true;
    }
    if (v == "quit") {
        _finished = true;
        if (_engine) _engine->Quit();
        return true;
    }
    if (v == "screenshot") {
        auto* renderer = engine::Renderer::Current();
        if (!renderer) {
            Fail(step, "nothing is drawn");
            return true;
        }
        auto path = std::filesystem::path(step.words[0]);
        if (path.is_relative()) path = _baseDir / path;
        auto bytes = engine::EncodePng(renderer->ReadFrame(engine::PixelFormat::Rgb8));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The flush brings out a failed write now. A file that could not be opened is caught here
        // too, as the stream stays in its failed state.
        if (!out.flush()) {
            Fail(step, "can't write " + path.string());
            return true;
        }
        ++_screenshots;
        if (_say) _say("  screenshot " + path.string());
        return true;
    }
    // wait
    if (step.what == "quit") {
        // Sees a quit that was asked for while frames still run; when the loop ends first,
        // GameQuit completes this step.
        if (_engine && _engine->QuitRequested()) return true;
        if (engine::Time::RealTime() - _stepStartReal > _timeout)
            Fail(step, fmt::format("waited {} s: the game did not quit", _timeout));
        return false;
    }
    const double waited = engine::Time::RealTime() - _stepStartReal;
    if (step.what == "frames" || step.what == "s") {
        // The timeout bounds these waits too: a run never waits longer on one step.
        if (step.what == "frames" ? _framesWaited >= int(step.number) : waited >= step.number)
            return true;
        // Tested after the wait itself, so with a timeout of 30 `wait 30 s` passes, while `wait 40
        // s` fails just past 30.
        if (waited > _timeout)
            Fail(step, fmt::format("waited {} s, the timeout, of {} {}", _timeout, step.number,
                                   step.what));
        return false;
    }
    // `holds` is this frame's answer, and `wanted` describes the state found, for the message if
    // time runs out.
    bool holds = false;
    std::string wanted;
    if (step.what == "scene") {
        holds = engine::Scenes::ActiveName() == step.words[0];
        wanted = "the active scene is '" + engine::Scenes::ActiveName() + "'";
    } else if (step.what == "shown" || step.what == "hidden") {
        // Compares two truths: for `hidden` the right side is false, so it holds when nothing is
        // found.
        holds = (Shown(step.words[0]) != nullptr) == (step.what == "shown");
        wanted =
            Quote(step.words[0]) + " is still " + (step.what == "shown" ? "not shown" : "shown");
    } else if (step.what == "focus") {
        auto* o = Shown(step.words[0]);
        auto* focus = engine::InputDispatcher::Selected();
        // It must be the object itself; focus on a child of it doesn't count.
        holds = o && o == focus;
        wanted = "the focus is on " + (focus ? Quote(focus->Name()) : std::string("nothing"));
    } else if (step.what == "clickable") {
        auto* o = Shown(step.words[0]);
        engine::SceneObject* hit = nullptr;
        if (o) {
            engine::Rect r = RectOf(*o);
            hit = engine::InputDispatcher::RayCast({r.x + r.width / 2, r.y + r.height / 2});
        }
        // A hit on a child counts, since a button's label or picture may be what the ray meets.
        holds = hit && (hit == o || hit->IsDescendantOf(o));
        // A real click is aimed before it lands: the object must also have come to rest
        // (a menu's opening tween moves it).
        engine::Rect r = o ? RectOf(*o) : engine::Rect{};
        // A changed rectangle restarts the count, which the next lines then raise to 1. It takes
        // five more frames with the same rectangle to reach 6 and count as at rest.
        if (!(r == _lastRect)) _restingFrames = 0;
        _lastRect = r;
        bool resting = ++_restingFrames > 5;
        wanted = !o       ? "no object " + Quote(step.words[0]) + " is shown"
                 : !holds ? "a click on it lands on " +
                                (hit ? Quote(hit->Name()) : std::string("nothing"))
                          : "it still moves";
        holds = holds && resting;
    } else if (step.what == "text" || step.what == "selection") {
        auto* o = Shown(step.words[0]);
        auto* label = o ? o->GetComponent<engine::Label>() : nullptr;
        auto* input = o ? o->GetComponent<engine::TextInput>() : nullptr;
        std::string shows;
        if (step.what == "selection" && input) {
            // The positions are converted to offsets in the shown text before the cut, since that
            // is the string being cut and a password shows dots in place of what was typed.
            auto [b, e] = input->Selection();
            auto sb = input->ShownOffset(b), se = input->ShownOffset(e);
            shows = input->ShownText().substr(sb, se - sb);
        } else if (step.what == "text" && input) {
            shows = input->ShownText();
        } else if (step.what == "text" && label) {
            shows = label->Text();
        }
        // A label can satisfy `text` but not `selection`. An object with both components is read
        // as an input.
        bool found = input || (label && step.what == "text");
        holds = found && shows == step.rest;
        wanted = found ? "it shows " + Quote(shows)
                       : "no " + std::string(step.what == "text" ? "label or " : "") +
                             "text input " + Quote(step.words[0]) + " is shown";
    }
    if (holds) return true;
    // The result can be ignored: if this failed the step, _finished stops Advance from calling
    // again.
    TimedOut(step, wanted);
    return false;
}

bool ScenarioPlayer::TimedOut(const ScenarioStep& step, const std::string& why) {
    if (engine::Time::RealTime() - _stepStartReal <= _timeout) return false;
    Fail(step, fmt::format("waited {} s: {}", _timeout, why));
    return true;
}

// A real input step: finds the window once (xdotool by this process's id), then runs the
// step's xdotool command while the frames go on.
bool ScenarioPlayer::DoReal(const ScenarioStep& step) {
    // Works in stages spread over frames: search for the window, focus it, start the step's
    // command, wait for it to end. The first two happen once per player, as _window is kept. All
    // the stages of a step share one timeout, counted from its first frame.
    auto* renderer = engine::Renderer::Current();
    if (!renderer || !renderer->IsWindow()) {
        Fail(step, "real input needs a window on an X display");
        return true;
    }
    std::string error;
    if (_window.empty()) {
        if (!_searching) {
            if (!_command->Start(
                    {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(getpid())},
                    error)) {
                Fail(step, error);
                return true;
            }
            _searching = true;
        }
        if (!_command->Ended()) {
            TimedOut(step, "xdotool found no window");
            return false;
        }
        _searching = false;
        std::istringstream lines(_command->Output());
        // Only the first line is used when xdotool lists several windows. Its exit status is not
        // read: empty output alone means no window yet, and as _searching is false again, the next
        // frame starts a new search.
        std::getline(lines, _window);
        _window = Trim(_window);
        // Not mapped yet: look again.
        if (_window.empty()) {
            TimedOut(step, "xdotool found no window of this game");
            return false;
        }
        // The keys go to the window from now on, wherever the pointer is.
        if (!_command->Start({"xdotool", "windowfocus", _window}, error)) {
            Fail(step, error);
            return true;
        }
        // The command now running is the focusing one, not the step's. The part below waits for it
        // before starting anything else.
        _commandStarted = false;
        return false;
    }
    if (!_commandStarted) {
        // True at once when no command is running, which is the case for later `x` steps.
        if (!_command->Ended()) {
            TimedOut(step, "xdotool did not focus the window");
            return false;
        }
        auto* camera = engine::Camera::Main();
        std::vector<engine::Vector2> points;
        if (step.what == "click" || step.what == "doubleclick" || step.what == "move" ||
            step.what == "drag")
            for (auto& w : step.words) {
                // ParseScenario refused the words ParsePoint can't read, so there is a value here.
                auto p = *ParsePoint(w);
                auto* o = Shown(p.path);
                if (!o || !camera) {
                    Fail(step, fmt::format("no object {} is shown", Quote(p.path)));
                    return true;
                }
                engine::Rect r = RectOf(*o);
                points.push_back(
                    camera->InterfaceToScreen({r.x + r.width * p.fx, r.y + r.height * p.fy}));
            }
        std::string verb = step.what, text = step.rest;
        if (step.what == "type-found") {
            // Typed once the file holds a match (mail is delivered a moment later).
            auto found = LastMatch(step.words[0], step.rest);
            if (!found) {
                TimedOut(step, "no match of the pattern in " + Quote(step.words[0]));
                return false;
            }
            // From here on it is a plain `type` of the text found. Until there is a match,
            // _commandStarted stays false, so this whole part runs again next frame.
            verb = "type";
            text = *found;
        }
        auto words = XdoToolWords(_window, verb, points, step.words, text);
        if (!_command->Start(words, error)) {
            Fail(step, error);
            return true;
        }
        // From now on Ended() speaks of the step's own command. GameQuit reads this flag as well,
        // to know that the input was really under way.
        _commandStarted = true;
        return false;
    }
    if (!_command->Ended()) {
        TimedOut(step, "xdotool did not finish");
        return false;
    }
    // Cleared on success and failure alike, so that the next `x` step starts its own command.
    _commandStarted = false;
    if (_command->ExitStatus() != 0) {
        Fail(step, fmt::format("xdotool ended with status {}", _command->ExitStatus()));
        return true;
    }
    return true;
}

}  // namespace apps
