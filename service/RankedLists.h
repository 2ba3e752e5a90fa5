#pragma once
// Ranked lists' answers kept in memory: a list is read far more often than it changes, so it is
// made once and then copied out until a write changes its rows.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

// The same on a database that other processes write too, where no write of theirs is told:
// each answer is made at the database's count of changes to its rows, and stands while a read
// of that count, begun after the request came, finds it unchanged. Each request reads the count
// itself (one round trip; the rows only when the count moved): a read shared by several requests
// would have to begin after the last of them came, and measured slower for the waiting.
class CheckedLists {
public:
    // At most `maxLists` lists are kept; past that they start afresh.
    explicit CheckedLists(std::size_t maxLists = 4096) : _max(maxLists) {}

    // Reads the list's count and, when it is not `known` (none: nothing kept), makes the answer
    // anew; none when the count was `known`.
    using Read = std::function<std::pair<std::int64_t, std::optional<std::string>>(
        std::optional<std::int64_t> known)>;
    // The answer of list `variant` of `kind` and `key`; throws what `read` threw.
    std::string Answer(Ranking kind, std::string_view key, int variant, const Read& read);

private:
    struct List {
        std::mutex mutex;
        std::optional<std::string> answer;
        std::int64_t changes = 0;  // the count `answer` was made at
    };
    std::shared_ptr<List> Get(Ranking kind, std::string_view key, int variant);

    std::size_t _max;
    std::mutex _mutex;
    std::unordered_map<std::string, std::shared_ptr<List>> _lists;
};

}  // namespace service
