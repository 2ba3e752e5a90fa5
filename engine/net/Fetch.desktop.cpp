/*
 * Downloads one address with a libcurl easy handle made for that call alone, blocking until it
 * ends. Collect gathers the bytes into the result's Body, and failures are reported in Error
 * rather than thrown. Body may hold partial data or an error page when Ok is false.
 */
#include "engine/net/Fetch.h"

#include <curl/curl.h>

#include <memory>

namespace engine::net {
namespace {
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
    // Returning fewer bytes than were given would make libcurl abort the transfer.
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}
}  // namespace

FetchResult Fetch(const std::string& url, const FetchLimits& limits, const std::string& caFile) {
    FetchResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.Error = "no transfer handle";
        return result;
    }
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.ConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, limits.StallSeconds));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.StallSeconds);
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &result.Body);
    if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.Status);
    if (rc != CURLE_OK) {
        result.Error = curl_easy_strerror(rc);
        return result;
    }
    bool http = url.rfind("http", 0) == 0;
    // libcurl reports a finished HTTP exchange as success whatever its status, so a 404 is turned
    // into an error here. Redirects are not followed, so a 301 also ends as "status 301".
    result.Ok = !http || (result.Status >= 200 && result.Status < 300);
    if (!result.Ok) result.Error = "status " + std::to_string(result.Status);
    return result;
}

}  // namespace engine::net
