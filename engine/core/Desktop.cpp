#include "engine/core/Desktop.h"

#include <cctype>
#include <sstream>

namespace engine {

bool Desktop::IsWebAddress(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    std::string s = url.substr(0, scheme);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (s != "http" && s != "https") return false;
    if (url.size() == scheme + 3) return false;  // no host
    // Control characters have no place in an address and could confuse the opener.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

std::vector<std::string> Desktop::Opener(const std::string& opener) {
    std::vector<std::string> argv;
    std::istringstream words(opener);
    for (std::string w; words >> w;) argv.push_back(w);
    if (argv.empty()) argv.push_back("xdg-open");
    return argv;
}

}  // namespace engine
