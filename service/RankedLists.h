#pragma once
// Ranked lists' answers kept in memory: a list is read far more often than it changes, so it is
// made once and then copied out until a write changes its rows.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "service/Storage.h"

namespace service {

class RankedLists : public RankingWatcher {
public:
    // At most `maxLists` keys of each kind are kept; past that the kind starts afresh.
    explicit RankedLists(std::size_t maxLists = 4096) : _max(maxLists) {}

    // The kept answer of list `variant` (0 or 1: highest or lowest) of `kind` and `key`.
    std::optional<std::string> Find(Ranking kind, std::string_view key, int variant) const;
    // Taken before making an answer, and handed to Keep with it.
    std::uint64_t Stamp() const { return _changes.load(std::memory_order_acquire); }
    // Keeps `answer` unless a ranking changed since `stamp`: a write that landed while it was
    // made may be missing from it.
    void Keep(Ranking kind, std::string_view key, int variant, std::string answer,
              std::uint64_t stamp);

    void RankingChanged(Ranking kind, std::string_view key) override;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Lists = std::array<std::optional<std::string>, 2>;
    using Map = std::unordered_map<std::string, Lists, Hash, std::equal_to<>>;

    std::size_t _max;
    mutable std::shared_mutex _mutex;
    std::atomic<std::uint64_t> _changes{0};
    std::array<Map, 3> _kept;
};

}  // namespace service
