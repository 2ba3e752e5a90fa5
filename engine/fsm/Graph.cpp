/*
 * Turns the text of a graph into a checked Graph that callers can only read. The parser goes over
 * the text twice: the first pass collects states and variables, the second reads actions and
 * transitions and looks up the names they use in what the first one found. The first mistake
 * throws a GraphError with the file and line, so no half-read graph is returned. Parse then
 * compares the graph's globals with those of the process before it declares them, and Load does
 * the same starting from a file.
 */
#include "engine/fsm/Graph.h"

#include <charconv>
#include <string_view>
#include <unordered_map>

#include "engine/core/FloatText.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/fsm/Globals.h"
#include "engine/input/Input.h"

namespace engine::fsm {
namespace {

std::string Quoted(const std::string& name) {
    return "\"" + Escaped(name) + "\"";
}

// Splits a line at spaces outside quotes into `out`; "#" outside quotes starts a comment.
void Tokenize(std::string_view line, const std::string& file, int number,
              std::vector<std::string>& out) {
    // The caller passes the same vector for each line, so the tokens of the line before must go
    // first.
    out.clear();
    std::string current;
    bool inQuotes = false, have = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // Quotes and backslashes stay in the token; Unquote removes them later. Copying a
        // backslash together with the character after it keeps an escaped quote from ending the
        // text. So x="a b" is one token, quotes included.
        if (inQuotes) {
            current += c;
            if (c == '\\' && i + 1 < line.size())
                current += line[++i];
            else if (c == '"')
                inQuotes = false;
            continue;
        }
        // This also ends a token in progress: a#b gives the token a.
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            if (have) out.push_back(std::move(current));
            // The string may just have been moved from, so it is cleared before it is filled
            // again.
            current.clear();
            have = false;
            continue;
        }
        if (c == '"') inQuotes = true;
        current += c;
        have = true;
    }
    // Only one line is seen at a time, so a text cannot run on into the next line.
    if (inQuotes) throw GraphError(file, number, "unterminated text");
    if (have) out.push_back(std::move(current));
}

// Tokens keep their quotes, which is how "5" the text is told from 5 the number.
bool IsQuoted(const std::string& raw) {
    return raw.size() >= 2 && raw.front() == '"';
}

std::string Unquote(const std::string& raw) {
    std::string out;
    // The loop leaves out the first and last characters, which are the quotes.
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        char c = raw[i];
        // A backslash counts as an escape only if another character stands between it and the
        // closing quote. \n and \t become a line break and a tab; any other escaped character
        // stands for itself.
        if (c == '\\' && i + 2 < raw.size()) {
            char n = raw[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out += c;
        }
    }
    return out;
}

// A literal as written: a quoted text, true/false, a whole or decimal number, or a bare word.
Value ReadLiteral(const std::string& raw) {
    // Tested first, so that "true" or "12" in quotes stays a text.
    if (IsQuoted(raw)) return Unquote(raw);
    if (raw == "true") return true;
    if (raw == "false") return false;
    long long i = 0;
    auto [p, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), i);
    // The number must use up the whole word. For 1.5 the whole-number reading stops at the point,
    // so the word goes on to the decimal reading, as does a whole number too large for long long.
    if (ec == std::errc() && p == raw.data() + raw.size()) return i;
    double d = 0;
    auto [q, ec2] = NumberFromChars(raw.data(), raw.data() + raw.size(), d);
    if (ec2 == std::errc() && q == raw.data() + raw.size()) return d;
    return raw;
}

const char* KindName(VarKind k) {
    return k == VarKind::String ? "string" : k == VarKind::Bool ? "bool" : "any";
}

// The inverse of KindName; none for any other word, which the caller reports with its line.
std::optional<VarKind> ReadKind(const std::string& word) {
    if (word == "string") return VarKind::String;
    if (word == "bool") return VarKind::Bool;
    if (word == "any") return VarKind::Any;
    return std::nullopt;
}

bool IsName(const std::string& s) {
    if (s.empty()) return false;
    // The cast matters: std::isalnum is undefined for negative values, which a plain char can hold
    // for bytes outside ASCII.
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

// Good for one Run, which moves the state table out into the graph. It holds only a view of the
// text, so the string passed in must outlive it.
class Parser {
public:
    Parser(const std::string& text, std::string file) : _text(text), _file(std::move(file)) {}

    std::shared_ptr<Graph> Run() {
        auto graph = std::make_shared<Graph>();
        graph->file = _file;
        // A borrowed pointer for the passes; the local shared pointer keeps the graph alive while
        // they run.
        _graph = graph.get();
        Declarations();
        Body();
        // Must come before the next line, which takes the first state of the list.
        if (graph->states.empty()) throw GraphError(_file, 1, "the graph has no state");
        // Without a start line, the state declared first is the start.
        if (graph->start.empty()) graph->start = graph->states.front().name;
        // Done last, because Body and CheckState look states up in this table.
        graph->stateIndex = std::move(_states);
        return graph;
    }

private:
    // Calls f(number, tokens) for each line with a token, in order. Each pass reads the text
    // again rather than keeping every line's tokens: a large graph's stay out of the caches.
    template <class F>
    void ForEachLine(F f) {
        std::vector<std::string> tokens;
        std::size_t start = 0;
        int number = 0;
        // With <=, a text that ends in a line break yields one last empty line, which has no
        // tokens and is skipped. At the end of the text, start becomes size + 1 and the loop
        // stops.
        while (start <= _text.size()) {
            auto end = _text.find('\n', start);
            if (end == std::string_view::npos) end = _text.size();
            // Blank and comment lines count too, so the numbers in messages match the file.
            ++number;
            Tokenize(_text.substr(start, end - start), _file, number, tokens);
            if (!tokens.empty()) f(number, tokens);
            start = end + 1;
        }
    }

    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw GraphError(_file, line, what);
    }

    // States and variables first, so the body may name them in any order.
    void Declarations() {
        // Lines that start with other words are passed over here; Body reads them or refuses them.
        ForEachLine([&](int n, const std::vector<std::string>& t) {
            if (t[0] == "state") {
                if (t.size() != 2 || !IsName(t[1])) Fail(n, "expected: state NAME");
                // The size before the push is the index the new state is about to get.
                if (!_states.emplace(t[1], _graph->states.size()).second)
                    Fail(n, "duplicate state " + Quoted(t[1]));
                _graph->states.push_back(State{t[1], {}, {}, {}, n});
            } else if (t[0] == "var" || t[0] == "global") {
                bool global = t[0] == "global";
                // The = must be a word of its own: "var bool open = true" has five tokens, while
                // "var bool open=true" has three and fails as a bad name.
                if ((t.size() != 3 && t.size() != 5) || (t.size() == 5 && t[3] != "="))
                    Fail(n, "expected: " + t[0] + " KIND NAME [= VALUE]");
                auto kind = ReadKind(t[1]);
                if (!kind || (global && *kind == VarKind::Any))
                    Fail(n, "unknown kind " + Quoted(t[1]) +
                                (global ? " (bool or string)" : " (string, bool or any)"));
                if (!IsName(t[2])) Fail(n, "bad variable name " + Quoted(t[2]));
                Value initial = *kind == VarKind::Bool ? Value(false) : Value(std::string());
                // Without a value, a bool starts false, a string empty and an any variable as the
                // whole number 0.
                if (*kind == VarKind::Any) initial = 0LL;
                // Converted to the declared kind, so "var string n = 5" stores the text 5. Parse
                // relies on this when it reads the initial values of globals by type.
                if (t.size() == 5) initial = ForKind(*kind, ReadLiteral(t[4]));
                // Two tables, so a variable and a global may share a name; $ and @ tell them apart
                // where they are used.
                auto& table = global ? _graph->globals : _graph->variables;
                if (!table.emplace(t[2], VariableDecl{*kind, initial}).second)
                    Fail(n, "duplicate variable " + Quoted(t[2]));
            }
        });
    }

    // The second pass. The lines do, finished and on belong to the latest state line above them,
    // and are refused if there is none.
    void Body() {
        State* state = nullptr;
        ForEachLine([&](int n, const std::vector<std::string>& t) {
            const std::string& word = t[0];
            if (word == "graph") {
                if (t.size() != 2) Fail(n, "expected: graph NAME");
                _graph->name = t[1];
            } else if (word == "start") {
                if (t.size() != 2) Fail(n, "expected: start STATE");
                CheckState(n, t[1]);
                _graph->start = t[1];
            } else if (word == "var" || word == "global") {
                // Leaves the lambda only, so reading goes on with the next line; the first pass
                // has dealt with this one.
                return;
            } else if (word == "state") {
                // The name is in the table since the first pass, and the list of states no longer
                // grows, so this pointer stays valid while the state is filled.
                state = &_graph->states[_states.at(t[1])];
            } else if (word == "do") {
                if (!state) Fail(n, "an action outside a state");
                state->actions.push_back(ReadAction(n, t));
            } else if (word == "finished") {
                if (!state) Fail(n, "a transition outside a state");
                if (t.size() != 3 || t[1] != "->") Fail(n, "expected: finished -> STATE");
                CheckState(n, t[2]);
                state->whenFinished = t[2];
            } else if (word == "on") {
                if (!state) Fail(n, "a transition outside a state");
                if (t.size() != 4 || t[2] != "->" || !IsName(t[1]))
                    Fail(n, "expected: on EVENT -> STATE");
                CheckState(n, t[3]);
                // A state can name only one target for an event.
                if (!state->onEvent.emplace(t[1], t[3]).second)
                    Fail(n, "duplicate event " + Quoted(t[1]));
            } else {
                Fail(n, "unknown line " + Quoted(word));
            }
        });
    }

    void CheckState(int n, const std::string& name) const {
        if (!_states.count(name)) Fail(n, "unknown state " + Quoted(name));
    }

    // Picks the table by the first character, @ for globals and otherwise the graph's own, and
    // stores the name without it. A lone $ gives an empty name, which no declaration can have, so
    // it fails. Because Fail throws, a return always carries a kind, and ReadArg can dereference
    // the result unchecked.
    std::optional<VarKind> CheckVariable(int n, const std::string& raw, Arg& arg) const {
        bool global = raw[0] == '@';
        arg.source = global ? Arg::Source::GlobalVariable : Arg::Source::GraphVariable;
        arg.name = raw.substr(1);
        auto& table = global ? _graph->globals : _graph->variables;
        auto it = table.find(arg.name);
        if (it == table.end())
            Fail(n,
                 std::string(global ? "unknown global " : "unknown variable ") + Quoted(arg.name));
        return it->second.kind;
    }

    ActionStep ReadAction(int n, const std::vector<std::string>& t) {
        if (t.size() < 2) Fail(n, "expected: do ACTION [NAME=VALUE ...] [-> STATE]");
        ActionStep step;
        step.line = n;
        step.type = ActionTypes::Find(t[1]);
        if (!step.type) Fail(n, "unknown action " + Quoted(t[1]));
        std::size_t end = t.size();
        // At least four tokens are needed so that an action name stands before the arrow. For "do
        // ACTION a=1 -> Next" end goes from 5 to 3, and the loop below reads only a=1.
        if (end >= 4 && t[end - 2] == "->") {
            CheckState(n, t[end - 1]);
            step.onFinish = t[end - 1];
            end -= 2;
        }
        const std::string& action = t[1];
        for (std::size_t i = 2; i < end; ++i) {
            auto eq = t[i].find('=');
            // The split is at the first =, so x=a=b gives x the value a=b. A token that opens with
            // a quote is refused, since its = may lie inside the text.
            if (eq == std::string::npos || eq == 0 || IsQuoted(t[i]))
                Fail(n, "expected NAME=VALUE, found " + Quoted(t[i]));
            std::string name = t[i].substr(0, eq), raw = t[i].substr(eq + 1);
            const Param* param = nullptr;
            for (auto& p : step.type->params)
                if (p.name == name) param = &p;
            if (!param)
                Fail(n, "unknown parameter " + Quoted(name) + " of action " + Quoted(action));
            if (step.args.count(name)) Fail(n, "parameter " + Quoted(name) + " given twice");
            // ReadArg looks at the first character of raw, so raw must not be empty. An empty text
            // is still possible as x="", where raw is the two quotes.
            if (raw.empty()) Fail(n, "parameter " + Quoted(name) + " has no value");
            step.args[name] = ReadArg(n, action, *param, raw);
        }
        // Checked after the loop because parameters may come in any order.
        for (auto& p : step.type->params)
            if (p.required && !step.args.count(p.name))
                Fail(n, "missing parameter " + Quoted(p.name) + " of action " + Quoted(action));
        return step;
    }

    // The kind of the parameter, not the look of the value, decides how it is read and what is
    // checked now rather than when the graph runs.
    Arg ReadArg(int n, const std::string& action, const Param& param, const std::string& raw) {
        Arg arg;
        // Quotes turn the marks off: "$a" is a text, $a a variable.
        bool isVariable = !IsQuoted(raw) && (raw[0] == '$' || raw[0] == '@');
        switch (param.kind) {
            case ParamKind::Value:
                if (isVariable)
                    CheckVariable(n, raw, arg);
                else
                    arg.literal = ReadLiteral(raw);
                break;
            case ParamKind::Variable: {
                if (!isVariable)
                    Fail(n, "parameter " + Quoted(param.name) + " of action " + Quoted(action) +
                                " needs a variable ($name or @name)");
                auto kind = *CheckVariable(n, raw, arg);
                // An empty list accepts a variable of either table whatever its kind. If the kind
                // does not match, the message names just the first accepted one.
                if (!param.accepts.empty()) {
                    bool ok = false;
                    for (auto k : param.accepts) ok = ok || k == kind;
                    if (!ok)
                        Fail(n, "variable " + Quoted(arg.name) + " is " + KindName(kind) +
                                    "; parameter " + Quoted(param.name) + " of action " +
                                    Quoted(action) + " needs " + KindName(param.accepts[0]));
                }
                break;
            }
            case ParamKind::State:
                arg.name = IsQuoted(raw) ? Unquote(raw) : raw;
                CheckState(n, arg.name);
                break;
            case ParamKind::Key:
                arg.name = IsQuoted(raw) ? Unquote(raw) : raw;
                // Only the check happens here; the argument keeps the name, not the key.
                if (!KeyFromName(arg.name)) Fail(n, "unknown key " + Quoted(arg.name));
                break;
            case ParamKind::Event:
            case ParamKind::Object:
                // Stored without a check, so a misspelt event or object name does not stop the
                // graph from loading.
                arg.name = IsQuoted(raw) ? Unquote(raw) : raw;
                break;
            case ParamKind::Template: {
                arg.literal = IsQuoted(raw) ? Unquote(raw) : raw;
                const auto& text = std::get<std::string>(arg.literal);
                // Each {name} must be one of the graph's own variables; globals are not looked up.
                // "Hi {who}, {n} left" checks who, then n. An empty {} is refused, while a { with
                // no } after it ends the search and stays plain text.
                for (std::size_t p = text.find('{'); p != std::string::npos;
                     p = text.find('{', p + 1)) {
                    auto close = text.find('}', p);
                    if (close == std::string::npos) break;
                    std::string var = text.substr(p + 1, close - p - 1);
                    if (!_graph->variables.count(var)) Fail(n, "unknown variable " + Quoted(var));
                }
                break;
            }
        }
        return arg;
    }

    std::string_view _text;
    std::string _file;
    // Each state's place in the graph's list: looked up per line, so loading stays linear.
    std::unordered_map<std::string, std::size_t> _states;
    Graph* _graph = nullptr;
};

}  // namespace

// The base class is built before the members, so the message reads the file name before it is
// moved into its field.
GraphError::GraphError(std::string file, int line, const std::string& what)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + what),
      _file(std::move(file)),
      _line(line) {}

// The pointer leads into the graph's own list, so it is valid only while the graph lives; null for
// an unknown name.
const State* Graph::FindState(const std::string& stateName) const {
    auto it = stateIndex.find(stateName);
    return it == stateIndex.end() ? nullptr : &states[it->second];
}

std::shared_ptr<const Graph> Graph::Parse(const std::string& text, const std::string& file) {
    auto graph = Parser(text, file).Run();
    // All globals are checked before the first is declared, so a graph refused here adds none. The
    // same name with the same kind is fine: that is how graphs share a global.
    for (auto& [name, decl] : graph->globals) {
        if (auto kind = Globals::KindOf(name); kind && *kind != decl.kind)
            throw GraphError(
                file, 1, "global " + Quoted(name) + " is already declared as " + KindName(*kind));
    }
    for (auto& [name, decl] : graph->globals) {
        if (decl.kind == VarKind::Bool)
            Globals::DeclareBool(name, std::get<bool>(decl.initial));
        else
            Globals::DeclareString(name, std::get<std::string>(decl.initial));
    }
    return graph;
}

std::shared_ptr<const Graph> Graph::Load(const std::filesystem::path& path) {
    auto full = path.is_relative() ? Paths::ContentDir() / path : path;
    auto text = Paths::ReadFile(full);
    if (!text) throw GraphError(path.generic_string(), 0, "the graph file cannot be read");
    return Parse(*text, path.generic_string());
}

}  // namespace engine::fsm
