#pragma once
// The desktop's own programs: opening a web address in the player's browser (in the browser
// build: a new tab).
#include <string>
#include <vector>

namespace engine {

class Desktop {
public:
    // Starts the opener program (`opener`, see Opener) with `url` as its last argument (no shell
    // in between) and returns; only http and https addresses are opened. False, with a warning
    // logged, for any other address or when the program can't be started.
    static bool OpenUrl(const std::string& url, const std::string& opener = {});
    // The opener's argument vector before the address: `opener` split at blanks ("xdg-open" when
    // it has none).
    static std::vector<std::string> Opener(const std::string& opener);
    // Whether `url` is an http or https address the opener may be given.
    static bool IsWebAddress(const std::string& url);
};

}  // namespace engine
