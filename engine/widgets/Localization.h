#pragma once
// The localization table: texts by key for the current language, from CSV tables under
// content/localization/. A key with no text in the current language reads as the key itself.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Subscription.h"

namespace engine {

class Localization {
public:
    static std::string Get(const std::string& key);
    static bool Has(const std::string& key);
    static const std::string& Language();
    // Switches the language and tells the listeners (labels follow their keys).
    static void SetLanguage(const std::string& language);
    static std::vector<std::string> Languages();
    // Loads every *.csv in the folder (content/localization by default), in name order; adds to
    // what is there, so several files merge and a key given twice keeps the text loaded last.
    static void LoadFolder(const std::filesystem::path& folder);
    static void LoadDefault();
    // Sets one text directly (tests, texts built in code).
    static void SetText(const std::string& language, const std::string& key,
                        const std::string& text);
    static void Clear();
    // Empties the table and forgets it was loaded: the next look-up loads content/ again.
    static void Reset();
    // Adds one CSV table (header `key,<Language1>,...`); a table that can't be parsed is
    // logged as an error naming `sourceName` and the line, and nothing of it is taken.
    static bool LoadTable(std::string_view csv, const std::string& sourceName);
    // RFC 4180 rows (quoted fields, doubled quotes, CRLF or LF, line breaks inside quotes).
    static std::optional<std::vector<std::vector<std::string>>> ParseCsv(
        std::string_view text, std::string* error = nullptr);

    // Calls `onLanguageChanged` after each change of language, until the subscription ends.
    static Subscription AddListener(std::function<void()> onLanguageChanged);
};

}  // namespace engine
