/*
 * Answers are kept per ranking kind in a map from key to two variants, under one reader-writer
 * lock. A reader calls Find, and on a miss takes Stamp, makes the answer and hands both to Keep.
 * RankingChanged raises the counter under the exclusive lock, so Keep drops an answer whose making
 * overlapped a change.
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
    // RankingChanged holds the same lock, so no change can slip in between this test and the
    // store.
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
    // An empty key means that any list of the kind may have changed.
    if (key.empty()) {
        map.clear();
        return;
    }
    if (auto it = map.find(key); it != map.end()) map.erase(it);
}

}  // namespace service
