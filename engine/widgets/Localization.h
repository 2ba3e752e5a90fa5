#pragma once
// The localization table: texts by key for the current language, from CSV tables under
// content/localization/. A key with no text in the current language reads as the key itself.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Localization {
public:
    static std::string Get(const std::string& key);
    static bool Has(const std::string& key);
    static const std::string& Language();
    // Switches the language and tells the listeners (labels follow their keys).
    static void SetLanguage(const std::string& language);
    static std::vector<std::string> Languages();
    // Loads every table in the folder (content/localization by default); adds to what is there.
    static void LoadFolder(const std::filesystem::path& folder);
    static void LoadDefault();
    // Sets one text directly (tests, texts built in code).
    static void SetText(const std::string& language, const std::string& key, const std::string& text);
    static void Clear();

    using ListenerId = std::uint64_t;
    static ListenerId AddListener(std::function<void()> onLanguageChanged);
    static void RemoveListener(ListenerId id);
};

}  // namespace engine
