#pragma once
// The browser build's files under /play/: the page, its script, the WebAssembly and the packed
// data, with their types, compressed (brotli or gzip, as the browser accepts), revalidated
// through ETags, and with the security headers a page needs. Only regular files inside the
// folder are served: no link, no dot-file, no listing.
#include <filesystem>
#include <memory>
#include <string_view>

#include "service/HttpsServer.h"

namespace service {

class WebFolder {
public:
    // An empty folder: the game is not served, and /play/ says how to build or name it.
    explicit WebFolder(std::filesystem::path folder);
    ~WebFolder();
    WebFolder(const WebFolder&) = delete;
    WebFolder& operator=(const WebFolder&) = delete;

    // Whether the path is the game's ("/play" or below "/play/").
    static bool Claims(std::string_view path);
    // The answer to a request whose path the folder claims. Safe from any serving thread.
    HttpAnswer Serve(const HttpRequest& request);

    const std::filesystem::path& Folder() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

// The web build's output where the programs find it by themselves: share/vantor/web beside the
// program's bin/ folder (in the desktop build tree, a link to the web build's output); empty
// when there is none.
std::filesystem::path DefaultWebFolder();

}  // namespace service
