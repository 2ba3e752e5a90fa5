// In the browser the address opens in a new tab, cut off from the game's page (noopener). The
// opener program of the desktop has no meaning here.
#include "engine/core/Desktop.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/platform/BrowserGlue.h"

namespace engine {

bool Desktop::OpenUrl(const std::string& url, const std::string&) {
    if (!IsWebAddress(url)) {
        Log::Warning(fmt::format("Not opening '{}': only http and https addresses are opened.",
                                 Escaped(url)));
        return false;
    }
    if (!vantor_open_url(url.c_str())) {
        Log::Warning(fmt::format("The browser did not open {} (a pop-up blocker?).", Escaped(url)));
        return false;
    }
    return true;
}

}  // namespace engine
