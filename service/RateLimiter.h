#pragma once
// At most `limit` events per key in any `window` seconds (a sliding log per key), in memory.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace service {

class RateLimiter {
public:
    RateLimiter(int limit, std::int64_t windowSeconds) : _limit(limit), _window(windowSeconds) {}

    // Counts the event and says whether it is within the limit; refused events are not counted.
    bool Allow(const std::string& key, std::int64_t now);

private:
    int _limit;
    std::int64_t _window;
    std::mutex _m;
    std::unordered_map<std::string, std::deque<std::int64_t>> _events;
    std::int64_t _lastSweep = 0;
};

}  // namespace service
