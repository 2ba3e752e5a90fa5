#pragma once
// The text form of a ranked score list, as the service writes it and the client reads it: the
// entries in ranking order as "name;score;name;score...", sent as one JSON string. A name never
// holds ";" (the service refuses such names).
#include <string>
#include <string_view>
#include <vector>

namespace Webservice {

inline constexpr char SCORE_LIST_SEPARATOR = ';';

// Appends one entry to the list's text.
inline void AppendScoreListEntry(std::string& text, std::string_view name, std::string_view score) {
    if (!text.empty()) text.push_back(SCORE_LIST_SEPARATOR);
    text += name;
    text.push_back(SCORE_LIST_SEPARATOR);
    text += score;
}

// The list's text of entries that have a Name and a Score.
template <class Entries>
std::string ScoreListText(const Entries& entries) {
    std::string text;
    for (const auto& e : entries) AppendScoreListEntry(text, e.Name, e.Score);
    return text;
}

// The answer with every double quote removed, split at every separator (an empty last item after
// a final separator, a single empty item for an empty answer).
std::vector<std::string> SplitScoreList(std::string_view answer);

}  // namespace Webservice
