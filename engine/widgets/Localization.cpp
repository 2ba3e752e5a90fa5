#include "engine/widgets/Localization.h"

#include <map>

namespace engine {
namespace {
// Placeholder store until the CSV tables land with the widgets.
struct State {
    std::string language = "English";
    std::map<std::string, std::map<std::string, std::string>> texts;
    std::map<Localization::ListenerId, std::function<void()>> listeners;
    Localization::ListenerId next = 1;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

std::string Localization::Get(const std::string& key) {
    auto& t = S().texts[S().language];
    auto it = t.find(key);
    return it == t.end() ? key : it->second;
}
bool Localization::Has(const std::string& key) { return S().texts[S().language].count(key) > 0; }
const std::string& Localization::Language() { return S().language; }
void Localization::SetLanguage(const std::string& language) {
    S().language = language;
    auto copy = S().listeners;
    for (auto& [id, fn] : copy) fn();
}
std::vector<std::string> Localization::Languages() {
    std::vector<std::string> out;
    for (auto& [l, _] : S().texts) out.push_back(l);
    return out;
}
void Localization::LoadFolder(const std::filesystem::path&) {}
void Localization::LoadDefault() {}
void Localization::SetText(const std::string& language, const std::string& key, const std::string& text) {
    S().texts[language][key] = text;
}
void Localization::Clear() { S().texts.clear(); }
Localization::ListenerId Localization::AddListener(std::function<void()> fn) {
    auto id = S().next++;
    S().listeners[id] = std::move(fn);
    return id;
}
void Localization::RemoveListener(ListenerId id) { S().listeners.erase(id); }

}  // namespace engine
