/*
 * Builds the items in one pass, starting from one empty item so that back() is valid from the
 * first character.
 */
#include "webservice/models/ScoreListText.h"

namespace Webservice {

std::vector<std::string> SplitScoreList(std::string_view answer) {
    std::vector<std::string> items(1);
    for (char c : answer) {
        if (c == '"') continue;
        if (c == SCORE_LIST_SEPARATOR)
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

}  // namespace Webservice
