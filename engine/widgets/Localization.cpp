/*
 * Keeps one program-wide table of texts by language and key, and tells listeners when what it
 * shows may have changed. A folder load reads its files and hands them one by one to the table
 * loader, which parses the CSV, merges the cells and notifies. Look-ups, the language list and a
 * language switch first make sure something has been loaded. Loading, setting a text or clearing
 * marks the state as initialized, which keeps the default folder from being loaded on top of it.
 */
#include "engine/widgets/Localization.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {
namespace {

struct LanguageTables {
    bool initialized = false;
    std::string language = "English";
    std::vector<std::string> languages;  // in the order the tables name them
    std::map<std::string, std::map<std::string, std::string>> texts;  // language -> key -> text
    // Shared with the subscriptions, weakly: a listener ended after the state is gone is safe.
    struct Listeners {
        // Ordered by id, and ids go up, so listeners run in the order they subscribed.
        std::map<std::uint64_t, std::function<void()>> byId;
        std::uint64_t next = 1;
    };
    std::shared_ptr<Listeners> listeners = std::make_shared<Listeners>();
};
LanguageTables& Tables() {
    static LanguageTables s;
    return s;
}

// The tables are loaded on first use, so a look-up before any explicit load still finds them.
void Ensure() {
    auto& s = Tables();
    // A missing folder counts as loaded too, so later look-ups don't go back to the disk.
    if (s.initialized) return;
    s.initialized = true;
    Localization::LoadFolder(Paths::ContentDir() / "localization");
}

// Runs a copy, since a listener may subscribe or unsubscribe while the loop is going. One added
// during the run waits for the next notification.
void Notify() {
    auto listeners = Tables().listeners;
    auto copy = listeners->byId;
    for (auto& [id, fn] : copy)
        if (listeners->byId.count(id)) fn();  // a listener may remove another
}

void RemoveListener(void* listeners, std::uint64_t id) {
    static_cast<LanguageTables::Listeners*>(listeners)->byId.erase(id);
}

void AddLanguage(const std::string& language) {
    auto& l = Tables().languages;
    if (std::find(l.begin(), l.end(), language) == l.end()) l.push_back(language);
}

}  // namespace

// Walks the text once, byte by byte. `quoted` means inside quotes, `fieldStarted` that the field
// has content or an opening quote, `afterQuote` that its quotes have closed. For example, `a,"b
// ""c""",d` gives the three fields a, b "c" and d. A quote in the middle of an unquoted field is
// an ordinary character.
std::optional<std::vector<std::vector<std::string>>> Localization::ParseCsv(std::string_view text,
                                                                            std::string* error) {
    std::vector<std::vector<std::string>> rows;
    // Left in place, the byte order mark would become part of the first header cell, and LoadTable
    // would not find "key" there.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, fieldStarted = false, afterQuote = false;
    int line = 1, quoteLine = 0;
    auto endField = [&] {
        row.push_back(std::move(field));
        field.clear();
        fieldStarted = afterQuote = false;
    };
    auto endRow = [&] {
        endField();
        // A blank line is no row.
        if (!(row.size() == 1 && row[0].empty())) rows.push_back(std::move(row));
        row.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                // Breaks inside quotes count as well, so that later errors name the right line of
                // the file.
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == ',') {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
            ++line;
        } else if (c == '"' && !fieldStarted) {
            quoted = fieldStarted = true;
            quoteLine = line;
        } else if (afterQuote) {
            if (error) *error = fmt::format("line {}: text after a closing quote", line);
            return std::nullopt;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) {
        // Names the line where the quote opened; by now `line` has run on to the end of the text.
        if (error) *error = fmt::format("line {}: a quoted field is never closed", quoteLine);
        return std::nullopt;
    }
    // Takes a last line that has no line break. After a final break nothing is pending, so no
    // extra row appears.
    if (fieldStarted || !row.empty()) endRow();
    return rows;
}

bool Localization::LoadTable(std::string_view csv, const std::string& sourceName) {
    Tables().initialized = true;
    std::string error;
    auto rows = ParseCsv(csv, &error);
    if (!rows) {
        Log::Error(fmt::format("Localization table '{}' couldn't be read: {}", sourceName, error));
        return false;
    }
    if (rows->empty()) return true;
    const auto& header = (*rows)[0];
    if (header.empty() || header[0] != "key") {
        Log::Error(
            fmt::format("Localization table '{}' couldn't be read: the first column must be 'key'",
                        sourceName));
        return false;
    }
    // A language is listed as soon as a header names it, even if its column holds no text.
    for (std::size_t c = 1; c < header.size(); ++c) AddLanguage(header[c]);
    for (std::size_t r = 1; r < rows->size(); ++r) {
        const auto& row = (*rows)[r];
        if (row.empty() || row[0].empty()) continue;
        // Stops at the shorter of header and row: missing cells are left out and surplus ones
        // ignored. An empty cell also leaves a text from an earlier table standing.
        for (std::size_t c = 1; c < header.size() && c < row.size(); ++c)
            if (!row[c].empty())
                Tables().texts[header[c]][row[0]] = row[c];  // an empty cell is no text
    }
    // Runs once per table taken, so a folder of three good, non-empty files notifies three times.
    Notify();
    return true;
}

// Falls back to the key both when the language has no texts and when it lacks this key; other
// languages are not tried.
std::string Localization::Get(const std::string& key) {
    Ensure();
    auto lang = Tables().texts.find(Tables().language);
    if (lang == Tables().texts.end()) return key;
    auto it = lang->second.find(key);
    return it == lang->second.end() ? key : it->second;
}

bool Localization::Has(const std::string& key) {
    Ensure();
    auto lang = Tables().texts.find(Tables().language);
    return lang != Tables().texts.end() && lang->second.count(key) > 0;
}

const std::string& Localization::Language() {
    return Tables().language;
}

// Takes any name, listed or not; with an unknown one, look-ups return their keys. Listeners run
// even if the language is the same as before.
void Localization::SetLanguage(const std::string& language) {
    Ensure();
    Tables().language = language;
    Notify();
}

std::vector<std::string> Localization::Languages() {
    Ensure();
    return Tables().languages;
}

void Localization::LoadFolder(const std::filesystem::path& folder) {
    Tables().initialized = true;
    // With the error code, a folder that can't be examined ends in the warning below instead of an
    // exception.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        Log::Warning(fmt::format("No localization folder at '{}'.", folder.string()));
        return;
    }
    // Sorted, so that a key defined twice resolves the same way on every machine.
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == ".csv") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        auto text = Paths::ReadFile(f);
        if (!text) {
            Log::Error(fmt::format("Localization table '{}' couldn't be read.", f.string()));
            continue;
        }
        LoadTable(*text, f.string());
    }
}

void Localization::LoadDefault() {
    LoadFolder(Paths::ContentDir() / "localization");
}

// Stores the text without notifying. An empty text is stored too, so Has finds it, unlike an empty
// CSV cell.
void Localization::SetText(const std::string& language, const std::string& key,
                           const std::string& text) {
    Tables().initialized = true;
    AddLanguage(language);
    Tables().texts[language][key] = text;
}

// Keeps the current language and the listeners. The table still counts as loaded, so look-ups
// return keys until something is added.
void Localization::Clear() {
    Tables().initialized = true;
    Tables().texts.clear();
    Tables().languages.clear();
}

void Localization::Reset() {
    Clear();
    // Has to follow Clear, which sets the flag to true.
    Tables().initialized = false;
    Tables().language = "English";
}

Subscription Localization::AddListener(std::function<void()> fn) {
    auto& l = Tables().listeners;
    auto id = l->next++;
    l->byId[id] = std::move(fn);
    return Subscription(l, &RemoveListener, id);
}

}  // namespace engine
