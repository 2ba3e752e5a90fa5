// The browser's main thread cannot wait for a network answer, so the blocking download is
// refused at once with a network error; the web service goes through HttpClient instead.
#include "engine/net/Fetch.h"

namespace engine::net {

FetchResult Fetch(const std::string& url, const FetchLimits&, const std::string&) {
    FetchResult result;
    if (url.rfind("ftp:", 0) == 0 || url.rfind("ftps:", 0) == 0)
        result.Error = "FTP is not available in the browser";
    else
        result.Error = "a download that waits for its answer is not available in the browser";
    return result;
}

}  // namespace engine::net
