#pragma once
// A blocking download of one address (ftp://, http://, https://) for the few look-ups that wait
// for their answer. Bounded: a connection that does not complete, or a transfer that stalls, ends
// the download with an error instead of holding the caller. The browser cannot wait on its only
// thread: there every download fails at once with a network error saying so.
#include <string>

namespace engine::net {

struct FetchLimits {
    long ConnectTimeoutMs = 10000;  // includes an FTP server's greeting and login
    long StallSeconds = 30;         // under one byte a second this long ends the transfer
};

struct FetchResult {
    bool Ok = false;   // a complete answer (for HTTP, a 2xx status)
    long Status = 0;   // the HTTP status or the FTP reply code
    std::string Body;  // the answer's bytes
    std::string Error;
};

// FTP logs in anonymously; HTTPS peers are verified (against `caFile`, else the system's CAs).
FetchResult Fetch(const std::string& url, const FetchLimits& limits = {},
                  const std::string& caFile = {});

// Percent-encodes everything but unreserved characters (letters, digits, "-._~").
std::string PercentEncode(const std::string& text);

}  // namespace engine::net
