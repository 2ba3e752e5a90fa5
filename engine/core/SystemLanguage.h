#pragma once
// The device's interface language as an English language name ("English", "German", ...), from
// the locale environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); "English" when none names a
// language this table knows.
#include <optional>
#include <string>

namespace engine {

std::string SystemLanguage();
// Makes SystemLanguage() answer `language` (none: back to the environment); for tests and for a
// command-line choice.
void SetSystemLanguageOverride(std::optional<std::string> language);

}  // namespace engine
