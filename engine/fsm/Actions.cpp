// The action types table, what actions see while they run, and the general actions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/fsm/Action.h"
#include "engine/fsm/Globals.h"
#include "engine/fsm/StateMachine.h"
#include "engine/input/Input.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "engine/widgets/TextInput.h"

namespace engine::fsm {

// Variables are looked up at each call, so an action that asks again in a later frame sees the
// current value. An unset variable reads as an empty text, just like an absent argument.
Value ActionContext::Get(const std::string& param) const {
    auto it = _args.find(param);
    if (it == _args.end()) return std::string();
    const Arg& a = it->second;
    switch (a.source) {
        case Arg::Source::Literal:
            return a.literal;
        case Arg::Source::GraphVariable:
            return _machine.GetVariable(a.name).value_or(Value(std::string()));
        case Arg::Source::GlobalVariable:
            return Globals::Get(a.name).value_or(Value(std::string()));
    }
    return std::string();
}

std::string ActionContext::Word(const std::string& param) const {
    auto it = _args.find(param);
    return it == _args.end() ? std::string() : it->second.name;
}

// A literal argument has nothing to write to and is ignored.
void ActionContext::Set(const std::string& param, const Value& value) const {
    auto it = _args.find(param);
    if (it == _args.end()) return;
    if (it->second.source == Arg::Source::GraphVariable)
        _machine.SetVariable(it->second.name, value);
    else if (it->second.source == Arg::Source::GlobalVariable)
        Globals::Set(it->second.name, value);
}

SceneObject& ActionContext::Owner() const {
    return _machine.Owner();
}

// An absent or empty name means the machine's own object. The nearest match wins: the owner's
// descendants, then those of its root, then the whole scene. When all three fail it logs a warning
// and returns null, so callers must check the result.
SceneObject* ActionContext::Object(const std::string& param) const {
    std::string name = Word(param);
    if (name.empty()) return &Owner();
    if (auto* o = Owner().FindInDescendants(name)) return o;
    if (auto* o = Owner().Root()->FindInDescendants(name)) return o;
    if (auto* o = SceneObject::Find(name, true)) return o;
    Log::Warning("State machine on " + Escaped(Owner().Name()) + ": no object named " +
                 Escaped(name));
    return nullptr;
}

// Expects the argument's literal to hold a text; std::get throws std::bad_variant_access for any
// other kind.
std::string ActionContext::Fill(const std::string& param) const {
    auto it = _args.find(param);
    if (it == _args.end()) return {};
    return FillText(std::get<std::string>(it->second.literal));
}

// Copies text up to each '{', then puts in the value of the variable named before the next '}'.
// With name = "Ann", "Hi {name}!" becomes "Hi Ann!". Inserted values are not scanned again, so
// braces inside a value stay as they are.
std::string ActionContext::FillText(const std::string& text) const {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto open = text.find('{', i);
        auto close = open == std::string::npos ? open : text.find('}', open);
        // No '{' left, or one that is never closed: the rest is copied unchanged, braces included.
        if (close == std::string::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, open - i);
        auto value = _machine.GetVariable(text.substr(open + 1, close - open - 1));
        out += value ? ToText(*value) : std::string();
        i = close + 1;
    }
    return out;
}

void ActionContext::Fail(const std::string& what) const {
    _machine.Fail(_line, what);
}

void ActionContext::SendEventOf(const std::string& param) const {
    std::string event = Word(param);
    if (!event.empty()) _machine.SendEvent(event);
}

namespace {

// The end time is fixed on entry, so changing the variable behind "seconds" later has no effect.
// It counts scaled game time, so the wait stretches or shrinks with the time scale.
struct WaitAction : Action {
    double until = 0;
    void Enter(ActionContext& c) override {
        until = Time::GameTime() + ToNumber(c.Get("seconds")).value_or(0);
        // Zero, negative or non-numeric seconds finish during entry, without waiting for a frame.
        if (until <= Time::GameTime()) Done(c);
    }
    void Frame(ActionContext& c) override {
        // The small tolerance keeps rounding in the summed frame times from costing one more
        // frame.
        if (Time::GameTime() >= until - 1e-9) Done(c);
    }
    void Done(ActionContext& c) {
        // Marked finished before the event goes out, so whatever handles the event already finds
        // this action done.
        Finish();
        c.SendEventOf("event");
    }
};

// Keys are checked only in Frame, so entering the state does not itself consume a press. A name
// that KeyFromName does not know never matches, and the action stays unfinished.
struct WaitKeyAction : Action {
    void Frame(ActionContext& c) override {
        auto key = KeyFromName(c.Word("key"));
        if (key && Input::GetKeyDown(*key)) {
            Finish();
            c.SendEventOf("event");
        }
    }
};

// Compares as numbers when both sides convert to one, otherwise as text, byte by byte. "result" is
// written before any event is sent. An unequal pair sends two events: for 2 and 5 the order is -1,
// so "notEqual" goes first and then "less".
void Compare(ActionContext& c) {
    Value a = c.Get("a"), b = c.Get("b");
    auto na = ToNumber(a), nb = ToNumber(b);
    int order;
    if (na && nb)
        order = *na < *nb ? -1 : *na > *nb ? 1 : 0;
    else {
        int r = ToText(a).compare(ToText(b));
        order = r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    c.Set("result", order == 0);
    c.SendEventOf(order == 0 ? "equal" : "notEqual");
    if (order < 0) c.SendEventOf("less");
    if (order > 0) c.SendEventOf("greater");
}

// The result, or none with `error` saying why: every input has a defined outcome, and an
// overflow or a division by zero is an error, never a wrapped, infinite or trapping result.
std::optional<Value> Arithmetic(const Value& a, const std::string& op, const Value& b,
                                std::string& error) {
    // Decides between integer and floating arithmetic. Whole numbers and booleans count as whole;
    // so do other values that convert to an integral number below 1e15 in size, a range where a
    // double is still exact. Thus 4.0 + 2 gives the whole number 6.
    bool whole = std::holds_alternative<long long>(a) || std::holds_alternative<bool>(a);
    whole = whole && (std::holds_alternative<long long>(b) || std::holds_alternative<bool>(b));
    if (!whole) {
        auto sa = ToNumber(a), sb = ToNumber(b);
        whole = sa && sb && std::floor(*sa) == *sa && std::floor(*sb) == *sb &&
                std::fabs(*sa) < 1e15 && std::fabs(*sb) < 1e15;
    }
    if (op != "+" && op != "-" && op != "*" && op != "/" && op != "%") {
        error = "unknown operation \"" + Escaped(op.substr(0, 16)) + "\" (+ - * / %)";
        return std::nullopt;
    }
    // Anything that is not a number counts as 0, so dividing by such a text is reported as a
    // division by zero.
    double x = ToNumber(a).value_or(0), y = ToNumber(b).value_or(0);
    auto fail = [&](const char* why) -> std::optional<Value> {
        error = why + (" in " + Escaped(ToText(a).substr(0, 32)) + " " + op + " " +
                       Escaped(ToText(b).substr(0, 32)));
        return std::nullopt;
    };
    // Must come before both branches below: an integer remainder by zero is undefined, and a
    // floating division would give infinity or NaN.
    if ((op == "/" || op == "%") && y == 0) return fail("division by zero");
    // Division always takes the floating path, so 7 / 2 is 3.5 and 6 / 2 is a floating 3.
    if (whole && op != "/") {
        long long i = ToInteger(a), j = ToInteger(b), r = 0;
        bool over = op == "+"   ? __builtin_add_overflow(i, j, &r)
                    : op == "-" ? __builtin_sub_overflow(i, j, &r)
                    : op == "*" ? __builtin_mul_overflow(i, j, &r)
                                // The one remainder whose quotient does not fit (it traps on x86).
                                : (i == std::numeric_limits<long long>::min() && j == -1);
        if (over) return fail("overflow");
        // Computed only after the overflow check has ruled out the one pair that cannot be
        // evaluated. The sign follows the left operand: -7 % 3 is -1.
        if (op == "%") r = i % j;
        return Value(r);
    }
    double r = op == "+"   ? x + y
               : op == "-" ? x - y
               : op == "*" ? x * y
               : op == "/" ? x / y
                           : std::fmod(x, y);
    // Catches results too large for a double, such as 1e308 * 10, as well as NaN.
    if (!std::isfinite(r)) return fail("overflow");
    return Value(r);
}

// Builds the built-in types. The parameter names declared for a type must match the strings its
// action passes to Get, Word, Set and the other context calls, because the two are linked by text
// alone.
std::vector<ActionType> GeneralActions() {
    std::vector<ActionType> t;
    // Text of a label, or the value of a text input.
    t.push_back(Instant("SetText", {Obj("object"), {"text", ParamKind::Template, true, {}}},
                        [](ActionContext& c) {
                            auto* o = c.Object("object");
                            if (!o) return;
                            std::string text = c.Fill("text");
                            // The text input is tried first, so an object carrying both components
                            // has its input changed and its label left alone. With neither,
                            // nothing happens.
                            if (auto* input = o->GetComponent<TextInput>())
                                input->SetValue(text);
                            else if (auto* label = o->GetComponent<Label>())
                                label->SetText(text);
                        }));
    // The same with the current language's text of a localization key, whose {name} pieces
    // are the graph's variables.
    t.push_back(Instant("SetLocalizedText", {Obj("object"), Val("key")}, [](ActionContext& c) {
        auto* o = c.Object("object");
        auto* label = o ? o->GetComponent<Label>() : nullptr;
        if (label) label->SetText(c.FillText(Localization::Get(c.Text("key"))));
    }));
    t.push_back(Instant("Show", {Obj("object")}, [](ActionContext& c) {
        if (auto* o = c.Object("object")) o->SetActive(true);
    }));
    t.push_back(Instant("Hide", {Obj("object")}, [](ActionContext& c) {
        if (auto* o = c.Object("object")) o->SetActive(false);
    }));
    // Wait and WaitKey last over several frames, so they are not built with Instant. `make`
    // returns a new object each time, which keeps `until` separate for each entry.
    t.push_back(
        {"Wait", {Val("seconds"), Ev("event")}, [] { return std::make_unique<WaitAction>(); }});
    t.push_back({"WaitKey", {{"key", ParamKind::Key, true, {}}, Ev("event")}, [] {
                     return std::make_unique<WaitKeyAction>();
                 }});
    t.push_back(Instant("Compare",
                        {Val("a"), Val("b"), Ev("equal"), Ev("notEqual"), Ev("less"), Ev("greater"),
                         Out("result", {VarKind::Bool, VarKind::Any}, false)},
                        Compare));
    // A whole number from min to max, both included.
    t.push_back(Instant("RandomInt", {Out("out"), Val("min"), Val("max")}, [](ActionContext& c) {
        long long lo = ToInteger(c.Get("min")), hi = ToInteger(c.Get("max"));
        // Any two whole numbers, both included, so no bound is stepped past.
        c.Set("out", Random::Between(lo, hi));
    }));
    // A text input's text, or a label's.
    t.push_back(Instant("ReadInput", {Obj("object"), Out("out")}, [](ActionContext& c) {
        auto* o = c.Object("object");
        if (!o) return;
        if (auto* input = o->GetComponent<TextInput>())
            c.Set("out", input->Value());
        else if (auto* label = o->GetComponent<Label>())
            c.Set("out", label->Text());
    }));
    // Makes a text input the one typing reaches.
    t.push_back(Instant("SelectInput", {Obj("object")}, [](ActionContext& c) {
        if (auto* o = c.Object("object")) InputDispatcher::SetSelected(o);
    }));
    // The value is passed on as it is, without conversion to text or number.
    t.push_back(Instant("SetVar", {Out("out"), Val("value")},
                        [](ActionContext& c) { c.Set("out", c.Get("value")); }));
    t.push_back(Instant("Arith", {Out("out"), Val("a"), Val("op"), Val("b")}, [](ActionContext& c) {
        std::string error;
        // On failure "out" keeps its old value and the machine is stopped with the reason.
        if (auto result = Arithmetic(c.Get("a"), c.Text("op"), c.Get("b"), error))
            c.Set("out", *result);
        else
            c.Fail("Arith: " + error);
    }));
    // Rounded to `digits` decimals; with none, a whole number.
    t.push_back(
        Instant("Round", {Out("out"), Val("value"), Val("digits", false)}, [](ActionContext& c) {
            double x = ToNumber(c.Get("value")).value_or(0);
            long long digits = c.Has("digits") ? ToInteger(c.Get("digits")) : 0;
            // Keeps the scale between 1 and 1e9.
            digits = std::clamp(digits, 0LL, 9LL);
            // Below 9.0e18 the result fits a long long, whose limit is about 9.22e18. Larger
            // values, infinities and NaN fall through and stay floating, with a scale of 1.
            if (digits == 0 && std::fabs(x) < 9.0e18) {
                c.Set("out", static_cast<long long>(std::llround(x)));
                return;
            }
            double scale = std::pow(10.0, double(digits));
            // Halves round away from zero. For 3.14159 with 2 digits the scale is 100: 314.159
            // rounds to 314, giving 3.14.
            c.Set("out", std::round(x * scale) / scale);
        }));
    t.push_back(Instant("Format", {Out("out"), {"text", ParamKind::Template, true, {}}},
                        [](ActionContext& c) { c.Set("out", c.Fill("text")); }));
    // Seconds of game time since the start.
    t.push_back(Instant("GameTime", {Out("out")},
                        [](ActionContext& c) { c.Set("out", Time::GameTime()); }));
    // Spelled out rather than using Ev, which makes an optional parameter; here the event is
    // required.
    t.push_back(Instant("SendEvent", {{"event", ParamKind::Event, true, {}}},
                        [](ActionContext& c) { c.SendEventOf("event"); }));
    t.push_back(Instant("Log", {{"text", ParamKind::Template, true, {}}}, [](ActionContext& c) {
        Log::Info("Graph on " + Escaped(c.Owner().Name()) + ": " + Escaped(c.Fill("text")));
    }));
    return t;
}

// Guards the table behind Types(); Register, Find and Names take it before they touch the map.
std::mutex g_typesMutex;
std::map<std::string, std::unique_ptr<ActionType>>& Types() {
    // Filled once, on the first call, so the built-in types are present before any Register or
    // Find looks at the map.
    static std::map<std::string, std::unique_ptr<ActionType>> types = [] {
        std::map<std::string, std::unique_ptr<ActionType>> m;
        for (auto& t : GeneralActions()) {
            // The name is copied out because std::move(t) hands the type's own string to the
            // stored copy.
            std::string name = t.name;
            m[name] = std::make_unique<ActionType>(std::move(t));
        }
        return m;
    }();
    return types;
}

}  // namespace

void ActionTypes::Register(ActionType type) {
    std::lock_guard lock(g_typesMutex);
    // The subscript copies the name as the key and leaves an empty slot for a new one, so moving
    // `type` afterwards does not disturb the map.
    auto& slot = Types()[type.name];
    // A loaded graph points at its types: replace in place so those pointers stay good.
    if (slot)
        *slot = std::move(type);
    else
        slot = std::make_unique<ActionType>(std::move(type));
}

// The pointer stays valid after the lock is released: entries are never erased, and each type
// lives in its own allocation. Null for an unknown name.
const ActionType* ActionTypes::Find(const std::string& name) {
    std::lock_guard lock(g_typesMutex);
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second.get();
}

// Names come out in sorted order, since the map is ordered by key.
std::vector<std::string> ActionTypes::Names() {
    std::lock_guard lock(g_typesMutex);
    std::vector<std::string> out;
    for (auto& [name, t] : Types()) out.push_back(name);
    return out;
}

}  // namespace engine::fsm
