/*
 * Stores preferences as one flat TOML file that is parsed for each read and rewritten whole for
 * each change. Reads go through Snapshot, which takes no lock unless the file turns out to be bad.
 * Writes go through Modify, which takes the process mutex, then the file lock, then parses,
 * applies the caller's change and replaces the file. Both paths take the two locks in that same
 * order, and a file that doesn't parse is moved aside under them. Protected values are sealed text
 * stored as ordinary strings, with the preference key as the label.
 */
#include "engine/store/Preferences.h"

#include <toml++/toml.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/core/FloatText.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/store/DataFolders.h"
#include "engine/store/ProtectedValues.h"
#include "engine/store/SafeFiles.h"

namespace engine {
namespace {

// One writer at a time inside this process; the file lock covers other processes.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}

// Writes a TOML basic string. Bytes from 0x80 up pass through untouched, so the text must already
// be valid UTF-8; SetString and Modify check that before anything gets here.
void WriteQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7F)
                    out += fmt::format("\\u{:04X}", unsigned(c));
                else
                    out += ch;
        }
    }
    out += '"';
}

// The number must read back as a float, so digits without a point or an exponent gain one: 5
// becomes 5.0, while 0.7 and 1e+20 stay as they are. TOML spells the special values nan, inf and
// -inf.
void WriteDouble(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "nan";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    char buf[64];
    auto r = NumberToChars(buf, buf + sizeof buf, v);
    std::string_view text(buf, std::size_t(r.ptr - buf));
    out += text;
    // TOML tells floats from integers by a point or an exponent.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Recurses through arrays and tables. Nested tables are written inline, in braces, so every
// top-level entry stays on one line and no section header can swallow the entries after it.
void WriteNode(std::string& out, const toml::node& node) {
    if (auto* s = node.as_string()) {
        WriteQuoted(out, s->get());
    } else if (auto* f = node.as_floating_point()) {
        WriteDouble(out, f->get());
    } else if (auto* i = node.as_integer()) {
        out += std::to_string(i->get());
    } else if (auto* b = node.as_boolean()) {
        out += b->get() ? "true" : "false";
    } else if (auto* a = node.as_array()) {
        out += '[';
        for (std::size_t k = 0; k < a->size(); ++k) {
            if (k) out += ", ";
            WriteNode(out, *a->get(k));
        }
        out += ']';
    } else if (auto* t = node.as_table()) {
        out += '{';
        bool first = true;
        for (auto&& [key, value] : *t) {
            out += first ? " " : ", ";
            first = false;
            WriteQuoted(out, key.str());
            out += " = ";
            WriteNode(out, value);
        }
        out += first ? "}" : " }";
    } else {
        // Dates and times, as a person may have written them.
        std::ostringstream os;
        if (auto* d = node.as_date())
            os << *d;
        else if (auto* tm = node.as_time())
            os << *tm;
        else if (auto* dt = node.as_date_time())
            os << *dt;
        out += os.str();
    }
}

// Written by hand rather than with toml++'s formatter: as packaged, it writes every float with
// 17 significant digits (a volume of 0.7 as 0.69999999999999996).
std::string Serialize(const toml::table& table) {
    // The text is rebuilt from the parsed table, so comments and layout added by hand don't
    // survive the next write. An empty table gives just this line, which parses as an empty file.
    std::string out =
        "# Vantor preferences. Written by the game; safe to edit while it is not running.\n";
    for (auto&& [key, value] : table) {
        WriteQuoted(out, key.str());
        out += " = ";
        WriteNode(out, value);
        out += '\n';
    }
    return out;
}

// The outcome of one parse. A missing file counts as ok with an empty table, so a first run isn't
// treated as damage; `error` is filled only when `ok` is false.
struct Loaded {
    bool ok = true;
    toml::table table;
    std::string error;
};

Loaded Parse(const std::filesystem::path& file) {
    Loaded l;
    auto r = files::ReadWhole(file);
    if (r.status == files::ReadResult::Status::Missing) return l;
    if (r.status == files::ReadResult::Status::Failed) {
        l.ok = false;
        l.error = r.error;
        return l;
    }
    try {
        l.table = toml::parse(r.data, file.string());
    } catch (const toml::parse_error& e) {
        l.ok = false;
        l.error = fmt::format("line {}: {}", e.source().begin.line, e.description());
    }
    return l;
}

// Keeps a file that can't be read beside the new one and starts afresh. Called with the lock held.
void SetAside(const std::filesystem::path& file, const std::string& why) {
    auto kept = files::MoveAside(file, "unreadable");
    if (kept) {
        Log::Error(fmt::format(
            "The preferences file {} couldn't be read ({}); it was kept as {} and a new one "
            "was started.",
            file.string(), why, kept->filename().string()));
        // The fresh file lets the next read parse cleanly. If this write fails, the file is simply
        // missing, which also reads as empty.
        auto err = files::ReplaceAtomically(file, Serialize(toml::table{}));
        if (!err.empty())
            Log::Error(fmt::format("A new preferences file couldn't be written: {}", err));
    } else {
        Log::Error(fmt::format(
            "The preferences file {} couldn't be read ({}) nor moved aside; the preferences "
            "start empty.",
            file.string(), why));
    }
}

// The first write to a folder in this run clears what killed writes left there.
void RemoveStaleTemporariesOnce(const std::filesystem::path& file) {
    // The set has no lock of its own; its one caller, Modify, holds the process mutex. It
    // remembers folders rather than a single flag because the config folder can change during a
    // run through SetOverride.
    static std::set<std::filesystem::path> done;
    if (!done.insert(file.parent_path()).second) return;
    std::string name = file.filename().string();
    files::RemoveStaleTemporaries(file.parent_path(),
                                  [&](std::string_view n) { return n == name; });
}

// The lock sits on a separate file because each write renames a new file over the preferences. A
// lock on the preferences file itself would stay with the replaced file, and the next client would
// lock a different one.
files::FileLock Lock(const std::filesystem::path& file) {
    return files::FileLock(file.parent_path() / (file.filename().string() + ".lock"));
}

// The entries as they are on disk now; a bad file is moved aside under the lock.
toml::table Snapshot() {
    auto file = Preferences::File();
    // No lock is needed for this first look: writers replace the file by a rename, so a reader
    // gets the whole old text or the whole new one.
    auto l = Parse(file);
    if (l.ok) return std::move(l.table);
    std::lock_guard g(Mutex());
    try {
        DataFolders::Ensure(file.parent_path());
    } catch (const DataFolderError& e) {
        Log::Error(
            fmt::format("The preferences file {} couldn't be read: {}", file.string(), e.what()));
        return {};
    }
    auto lock = Lock(file);
    l = Parse(file);  // another client may have mended it meanwhile
    if (l.ok) return std::move(l.table);
    // Without the lock another client could be putting a good file in place at this moment, and
    // moving it aside would lose that client's work. The file then stays where it is and this read
    // gives no entries.
    if (lock.Held())
        SetAside(file, l.error);
    else
        Log::Error(
            fmt::format("The preferences file {} couldn't be read ({}).", file.string(), l.error));
    return {};
}

// Re-reads the file under the lock, applies `change` and replaces the file.
bool Modify(const std::string& key, const std::function<bool(toml::table&)>& change) {
    if (!utf8::IsValid(key)) {
        Log::Error("A preference key that isn't UTF-8 text was not stored.");
        return false;
    }
    std::lock_guard g(Mutex());
    auto file = Preferences::File();
    try {
        DataFolders::Ensure(file.parent_path());
    } catch (const DataFolderError& e) {
        Log::Error(fmt::format("Preference '{}' was not saved: {}", Escaped(key), e.what()));
        return false;
    }
    auto lock = Lock(file);
    if (!lock.Held()) {
        Log::Error(fmt::format("Preference '{}' was not saved: {}", Escaped(key), lock.Error()));
        return false;
    }
    RemoveStaleTemporariesOnce(file);
    // Parsing again after the lock is taken is what keeps other clients' keys. If one client has
    // just saved a volume and this one saves a name, the table read here already has the volume,
    // and both are written back.
    auto l = Parse(file);
    if (!l.ok) {
        SetAside(file, l.error);
        l.table = {};
    }
    if (!change(l.table)) return true;  // nothing to write
    auto err = files::ReplaceAtomically(file, Serialize(l.table));
    if (!err.empty()) {
        Log::Error(fmt::format("Preference '{}' was not saved: {}", Escaped(key), err));
        return false;
    }
    return true;
}

}  // namespace

// Worked out on each call, so a new override takes effect with the next read or write.
std::filesystem::path Preferences::File() {
    return DataFolders::ConfigDir() / "preferences.toml";
}

std::optional<std::string> Preferences::GetString(const std::string& key) {
    auto t = Snapshot();
    if (auto* s = t.get_as<std::string>(key)) return s->get();
    return std::nullopt;
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) {
    return GetString(key).value_or(fallback);
}

std::optional<float> Preferences::GetFloat(const std::string& key) {
    auto t = Snapshot();
    auto* node = t.get(key);
    if (!node) return std::nullopt;
    // The node's kind is checked rather than converted: a hand-written 1 arrives as an integer and
    // becomes 1.0, while a quoted "1" gives none.
    if (auto* f = node->as_floating_point()) return float(f->get());
    if (auto* i = node->as_integer()) return float(i->get());
    return std::nullopt;
}

float Preferences::GetFloat(const std::string& key, float fallback) {
    return GetFloat(key).value_or(fallback);
}

// True for an entry of any kind, so a key can exist while GetString or GetFloat gives none for it.
bool Preferences::HasKey(const std::string& key) {
    return Snapshot().contains(key);
}

bool Preferences::SetString(const std::string& key, const std::string& value) {
    if (!utf8::IsValid(value)) {
        Log::Error(fmt::format("Preference '{}' was not stored: its value isn't UTF-8 text.",
                               Escaped(key)));
        return false;
    }
    return Modify(key, [&](toml::table& t) {
        t.insert_or_assign(key, value);
        return true;
    });
}

bool Preferences::SetFloat(const std::string& key, float value) {
    // Kept as the shortest decimal that reads back as this float, so the file shows 0.7, not
    // 0.699999988.
    double stored = value;
    // Widening the float 0.7 directly would give the double 0.699999988. Going through its
    // shortest text gives the double 0.7, which GetFloat narrows back to the same float.
    // Infinities and nan skip this and are written by name.
    if (std::isfinite(value)) {
        char buf[32];
        auto r = NumberToChars(buf, buf + sizeof buf, value);
        *r.ptr = '\0';
        stored = std::strtod(buf, nullptr);
    }
    return Modify(key, [&](toml::table& t) {
        t.insert_or_assign(key, stored);
        return true;
    });
}

bool Preferences::DeleteKey(const std::string& key) {
    // Deleting an absent key erases nothing, so the file isn't rewritten and the call still
    // returns true.
    return Modify(key, [&](toml::table& t) { return t.erase(key) > 0; });
}

bool Preferences::SetProtectedString(const std::string& key, const std::string& value) {
    auto sealed = protect::Seal(key, value);
    if (!sealed) {
        Log::Error(
            fmt::format("Preference '{}' was not saved: it couldn't be protected.", Escaped(key)));
        return false;
    }
    // The sealed text is plain ASCII, so it passes SetString's UTF-8 check whatever bytes the
    // value holds.
    return SetString(key, *sealed);
}

std::optional<std::string> Preferences::GetProtectedString(const std::string& key) {
    auto stored = GetString(key);
    if (!stored) return std::nullopt;
    // A value saved before protection existed is still the player's.
    if (!protect::IsSealed(*stored)) return stored;
    // The label must be the same key that SetProtectedString sealed with, so an entry renamed by
    // hand in the file no longer opens.
    auto plain = protect::Open(key, *stored);
    if (!plain)
        Log::Warning(fmt::format(
            "Preference '{}' can't be read on this device (it was saved elsewhere or altered); "
            "it is treated as absent.",
            Escaped(key)));
    return plain;
}

}  // namespace engine
