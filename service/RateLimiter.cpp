#include "service/RateLimiter.h"

namespace service {

bool RateLimiter::Allow(const std::string& key, std::int64_t now) {
    std::lock_guard lock(_m);
    // Now and then forget keys whose events have all aged out, so memory follows live clients.
    if (now - _lastSweep > _window) {
        for (auto it = _events.begin(); it != _events.end();) {
            if (it->second.empty() || it->second.back() <= now - _window)
                it = _events.erase(it);
            else
                ++it;
        }
        _lastSweep = now;
    }
    auto& log = _events[key];
    while (!log.empty() && log.front() <= now - _window) log.pop_front();
    if (int(log.size()) >= _limit) return false;
    log.push_back(now);
    return true;
}

}  // namespace service
