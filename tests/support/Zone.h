#pragma once
// Sets the machine's time zone for a test and puts the one before back.
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace testing_support {

class ZoneOverride {
public:
    ZoneOverride() = default;
    ZoneOverride(const ZoneOverride&) = delete;
    ZoneOverride& operator=(const ZoneOverride&) = delete;
    ~ZoneOverride() { Restore(); }

    void Use(const char* tz) {
        if (!_saved) {
            const char* now = getenv("TZ");
            _saved = now ? std::optional<std::string>(now) : std::optional<std::string>("");
            _hadZone = now != nullptr;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    // Puts the machine's zone back for the tests that follow in the same process.
    void Restore() {
        if (!_saved) return;
        if (_hadZone)
            setenv("TZ", _saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        _saved.reset();
    }

private:
    std::optional<std::string> _saved;
    bool _hadZone = false;
};

}  // namespace testing_support
