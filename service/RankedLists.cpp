/*
 * Holds answers in memory under two schemes for telling when one is stale. RankedLists relies on
 * being told: a caller takes a stamp, makes the answer and offers it to Keep, while RankingChanged
 * drops kept answers and moves the stamp on. CheckedLists is told nothing, so each request calls
 * its reader with the change count of the kept answer and reuses that answer only if the reader
 * returns none.
 */
#include "service/RankedLists.h"

#include <mutex>

namespace service {

std::optional<std::string> RankedLists::Find(Ranking kind, std::string_view key,
                                             int variant) const {
    std::shared_lock lock(_mutex);
    const Map& map = _kept[std::size_t(kind)];
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second[std::size_t(variant)];
}

void RankedLists::Keep(Ranking kind, std::string_view key, int variant, std::string answer,
                       std::uint64_t stamp) {
    std::unique_lock lock(_mutex);
    // The count moves only under this same lock, so a relaxed load suffices; a change of any kind
    // or key refuses the answer.
    if (_changes.load(std::memory_order_relaxed) != stamp) return;
    Map& map = _kept[std::size_t(kind)];
    auto it = map.find(key);
    if (it == map.end()) {
        // Bounded whatever keys clients ask for; the lists in use come back at their next read.
        if (map.size() >= _max) map.clear();
        it = map.emplace(std::string(key), Lists{}).first;
    }
    it->second[std::size_t(variant)] = std::move(answer);
}

void RankedLists::RankingChanged(Ranking kind, std::string_view key) {
    std::unique_lock lock(_mutex);
    _changes.fetch_add(1, std::memory_order_release);
    Map& map = _kept[std::size_t(kind)];
    // An empty key drops every list of the kind.
    if (key.empty()) {
        map.clear();
        return;
    }
    if (auto it = map.find(key); it != map.end()) map.erase(it);
}

std::shared_ptr<CheckedLists::List> CheckedLists::Get(Ranking kind, std::string_view key,
                                                      int variant) {
    std::string name;
    name.reserve(key.size() + 2);
    // Two single-character prefixes keep names distinct: kind 1, variant 0 and key "score" give
    // "10score".
    name.push_back(char('0' + int(kind)));
    name.push_back(char('0' + variant));
    name.append(key);
    std::lock_guard lock(_mutex);
    auto it = _lists.find(name);
    if (it != _lists.end()) return it->second;
    // Bounded whatever keys clients ask for; a list in use lives on with its readers.
    if (_lists.size() >= _max) _lists.clear();
    return _lists.emplace(std::move(name), std::make_shared<List>()).first->second;
}

std::string CheckedLists::Answer(Ranking kind, std::string_view key, int variant,
                                 const Read& read) {
    std::shared_ptr<List> list = Get(kind, key, variant);
    std::optional<std::int64_t> known;
    std::string kept;
    {
        std::lock_guard lock(list->mutex);
        if (list->answer) {
            known = list->changes;
            kept = *list->answer;
        }
    }
    // Runs unlocked, so a slow read holds up no other request; `kept` was copied together with
    // `known`, so it still matches that count if another request replaces the list meanwhile.
    auto [changes, answer] = read(known);
    if (!answer) return kept;
    std::lock_guard lock(list->mutex);
    // Of reads that crossed, the one made at the later count stays.
    if (!list->answer || changes >= list->changes) {
        list->answer = *answer;
        list->changes = changes;
    }
    return std::move(*answer);
}

}  // namespace service
