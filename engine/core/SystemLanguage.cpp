/*
 * Turns the first locale entry whose language code is in the table into an English name, reading
 * the environment afresh on each call unless an override is set, which is returned unchecked.
 */
#include "engine/core/SystemLanguage.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace engine {

namespace {

std::optional<std::string> g_override;

struct Code {
    std::string_view code;
    std::string_view name;
};
constexpr Code CODES[] = {
    {"af", "Afrikaans"},     {"ar", "Arabic"},     {"bg", "Bulgarian"}, {"ca", "Catalan"},
    {"cs", "Czech"},         {"da", "Danish"},     {"de", "German"},    {"el", "Greek"},
    {"en", "English"},       {"es", "Spanish"},    {"et", "Estonian"},  {"eu", "Basque"},
    {"fi", "Finnish"},       {"fr", "French"},     {"he", "Hebrew"},    {"hu", "Hungarian"},
    {"id", "Indonesian"},    {"is", "Icelandic"},  {"it", "Italian"},   {"ja", "Japanese"},
    {"ko", "Korean"},        {"lt", "Lithuanian"}, {"lv", "Latvian"},   {"nb", "Norwegian"},
    {"nl", "Dutch"},         {"no", "Norwegian"},  {"pl", "Polish"},    {"pt", "Portuguese"},
    {"ro", "Romanian"},      {"ru", "Russian"},    {"sk", "Slovak"},    {"sl", "Slovenian"},
    {"sr", "SerboCroatian"}, {"sv", "Swedish"},    {"th", "Thai"},      {"tr", "Turkish"},
    {"uk", "Ukrainian"},     {"vi", "Vietnamese"}, {"zh", "Chinese"},
};

// Only the leading letters of an entry count, and they must equal a code in full: "pt_BR" gives
// "pt", while "C.UTF-8" gives "c", which matches nothing, so the next entry is tried.
std::optional<std::string> FromLocale(std::string_view locale) {
    // "de_DE.UTF-8", "pt_BR", "fr"; LANGUAGE may list several, separated by ':'.
    while (!locale.empty()) {
        auto end = locale.find(':');
        std::string_view one = locale.substr(0, end);
        std::string code;
        for (char c : one) {
            if (!std::isalpha(static_cast<unsigned char>(c))) break;
            code += char(std::tolower(static_cast<unsigned char>(c)));
        }
        for (const auto& c : CODES)
            if (c.code == code) return std::string(c.name);
        // Must come before remove_prefix: npos + 1 wraps to 0, which would remove nothing and
        // repeat the last entry for ever.
        if (end == std::string_view::npos) break;
        locale.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

std::string SystemLanguage() {
    if (g_override) return *g_override;
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || !*value) continue;
        // A variable without a known language does not settle the answer: LC_ALL "C" with LANG
        // "fr_FR" gives "French".
        if (auto name = FromLocale(value)) return *name;
    }
    return "English";
}

void SetSystemLanguageOverride(std::optional<std::string> language) {
    g_override = std::move(language);
}

}  // namespace engine
