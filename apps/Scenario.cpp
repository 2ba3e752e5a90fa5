#include "apps/Scenario.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/image/Image.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Element.h"
#include "engine/widgets/Label.h"

namespace apps {

namespace {

std::string Trim(std::string s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The first word of `s` and what follows it (leading blanks dropped).
std::pair<std::string, std::string> Split(const std::string& s) {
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
constexpr double MAX_FRAMES = 1e9;

// A finite number from 0 to `max`; a whole one when `whole`.
double Number(const std::string& word, int line, double max, bool whole) {
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    bool ok = ec == std::errc() && end == word.data() + word.size() && std::isfinite(value) &&
              value >= 0 && value <= max && (!whole || std::floor(value) == value);
    if (!ok)
        throw ScenarioError(fmt::format("line {}: {} is not a {}number from 0 to {}", line,
                                        Quote(word), whole ? "whole " : "", max));
    return value;
}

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
    auto slash = path.find('/');
    auto* o = engine::SceneObject::Find(path.substr(0, slash), false);
    while (o && slash != std::string::npos) {
        auto next = path.find('/', slash + 1);
        o = Below(*o, path.substr(slash + 1, next - slash - 1));
        slash = next;
    }
    return o;
}

}  // namespace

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
                need(!more.empty(), "wait scene|shown|hidden NAME");
                step.what = first;
                step.words = {more};
            } else if (first == "text") {
                auto [name, value] = Split(more);
                need(!name.empty(), "wait text NAME TEXT");
                step.what = "text";
                step.words = {name};
                step.rest = value;
            } else {
                auto [unit, extra] = Split(more);
                need(!first.empty() && extra.empty() &&
                         (unit == "frames" || unit == "frame" || unit == "s"),
                     "wait N frames|s");
                step.what = unit == "s" ? "s" : "frames";
                step.number = unit == "s" ? Number(first, line, MAX_SECONDS, false)
                                          : Number(first, line, MAX_FRAMES, true);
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
    : _steps(std::move(steps)), _baseDir(std::move(baseDir)), _say(std::move(say)) {}

// The hook's subscription ends it, in its own engine only.
ScenarioPlayer::~ScenarioPlayer() = default;

void ScenarioPlayer::Attach(engine::Engine& eng) {
    engine::Input::Attach();
    _engine = &eng;
    _hook = eng.AddHook(engine::FramePhase::EndOfFrame, [this] { Advance(); });
}

void ScenarioPlayer::GameQuit() {
    if (_finished) return;
    if (_next < _steps.size() && _steps[_next].verb == "wait" && _steps[_next].what == "quit" &&
        _next + 1 == _steps.size()) {
        _next = _steps.size();
        _finished = true;
    }
}

void ScenarioPlayer::Fail(const ScenarioStep& step, const std::string& why) {
    _failure = fmt::format("line {} ({}): {}", step.line, step.verb, why);
    _finished = true;
    if (_engine) _engine->Quit();
}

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
        if (_stepStartReal < 0) {
            _stepStartReal = engine::Time::RealTime();
            _stepStartGame = engine::Time::GameTime();
            _framesWaited = 0;
            _keyIndex = 0;
        }
        if (!Do(step)) {
            ++_framesWaited;
            return;
        }
        if (_finished) return;
        if (_say) _say(fmt::format("  line {}: {} done", step.line, step.verb));
        ++_next;
        _stepStartReal = -1;
        // Steps that feed input end this frame's turn, so each input is seen by its own frame.
        if (step.verb == "click" || step.verb == "hover" || step.verb == "type" ||
            step.verb == "key")
            return;
    }
    if (_next >= _steps.size() && !_finished) {
        _finished = true;
        if (_engine) _engine->Quit();
    }
}

bool ScenarioPlayer::Do(const ScenarioStep& step) {
    using engine::Input;
    const std::string& v = step.verb;
    if (v == "click" || v == "hover") {
        auto* o = Shown(step.words[0]);
        if (!o) {
            Fail(step, fmt::format("no object {} is shown", Quote(step.words[0])));
            return true;
        }
        engine::Rect r{};
        if (auto* c = o->GetComponent<engine::Collider>())
            r = c->ScreenRect();
        else if (auto* e = engine::Element::MainOf(*o))
            r = e->Bounds();
        Input::MoveMouse({r.x + r.width / 2, r.y + r.height / 2});
        if (v == "click") {
            Input::PressMouse(0);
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
        if (++_keyIndex < step.words.size()) return false;
        return true;
    }
    if (v == "timeout") {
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
        if (waited > _timeout)
            Fail(step, fmt::format("waited {} s, the timeout, of {} {}", _timeout, step.number,
                                   step.what));
        return false;
    }
    bool holds = false;
    std::string wanted;
    if (step.what == "scene") {
        holds = engine::Scenes::ActiveName() == step.words[0];
        wanted = "the active scene is '" + engine::Scenes::ActiveName() + "'";
    } else if (step.what == "shown" || step.what == "hidden") {
        holds = (Shown(step.words[0]) != nullptr) == (step.what == "shown");
        wanted =
            Quote(step.words[0]) + " is still " + (step.what == "shown" ? "not shown" : "shown");
    } else if (step.what == "text") {
        auto* o = Shown(step.words[0]);
        auto* label = o ? o->GetComponent<engine::Label>() : nullptr;
        holds = label && label->Text() == step.rest;
        wanted = label ? "it shows " + Quote(label->Text())
                       : "no label " + Quote(step.words[0]) + " is shown";
    }
    if (holds) return true;
    if (waited > _timeout) Fail(step, fmt::format("waited {} s: {}", _timeout, wanted));
    return false;
}

}  // namespace apps
