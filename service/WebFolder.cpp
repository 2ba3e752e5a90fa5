#include "service/WebFolder.h"

#include <brotli/encode.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/crypto/Crypto.h"

#ifndef VANTOR_WEB_FROM_PROGRAM
#define VANTOR_WEB_FROM_PROGRAM "../share/vantor/web"
#endif

namespace service {
namespace {

constexpr std::string_view ROOT = "/play";
// Larger files are refused rather than held in memory (the build's are a few megabytes).
constexpr off_t MAX_FILE_BYTES = off_t(256) << 20;
// Below this, compressing saves less than the header it costs.
constexpr std::size_t MIN_COMPRESSED_BYTES = 1024;

// The page may run only its own scripts and compile its own WebAssembly; it talks only to this
// origin (the web functions and the data files), and no other site may frame it.
constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

struct FileType {
    std::string_view extension;
    std::string_view type;
    bool compressible;
};

constexpr FileType TYPES[] = {
    {".html", "text/html; charset=utf-8", true},
    {".js", "text/javascript; charset=utf-8", true},
    {".mjs", "text/javascript; charset=utf-8", true},
    {".css", "text/css; charset=utf-8", true},
    // The browser compiles WebAssembly while it streams in only with its own type.
    {".wasm", "application/wasm", true},
    {".data", "application/octet-stream", true},
    {".json", "application/json; charset=utf-8", true},
    {".txt", "text/plain; charset=utf-8", true},
    {".svg", "image/svg+xml", true},
    {".png", "image/png", false},
    {".jpg", "image/jpeg", false},
    {".ico", "image/x-icon", true},
    {".ttf", "font/ttf", true},
    {".woff2", "font/woff2", false},
    {".mp4", "video/mp4", false},
    {".webm", "video/webm", false},
    {".ogg", "audio/ogg", false},
    {".wav", "audio/wav", true},
};

FileType TypeOf(std::string_view name) {
    for (const auto& t : TYPES)
        if (name.size() > t.extension.size() &&
            name.substr(name.size() - t.extension.size()) == t.extension)
            return t;
    // With nosniff, the browser never runs or shows an unknown file as something else.
    return {"", "application/octet-stream", false};
}

enum class Coding { Identity, Gzip, Brotli };

// Which codings the request's Accept-Encoding allows: a coding with q=0 is refused, "*"
// stands for any not named.
struct Accepted {
    bool gzip = false;
    bool brotli = false;
};

Accepted ParseAcceptEncoding(std::string_view header) {
    std::optional<bool> gzip, brotli, any;
    while (!header.empty()) {
        std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        std::size_t semi = item.find(';');
        std::string_view name = item.substr(0, semi);
        auto trim = [](std::string_view s) {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
            while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
            return s;
        };
        name = trim(name);
        bool allowed = true;
        if (semi != std::string_view::npos) {
            std::string_view params = trim(item.substr(semi + 1));
            if (params.size() >= 2 && (params[0] == 'q' || params[0] == 'Q') && params[1] == '=') {
                // q=0, 0.0, 0.00, 0.000: not acceptable.
                std::string_view q = trim(params.substr(2));
                allowed = q.empty() || q[0] != '0' ||
                          q.find_first_of("123456789") != std::string_view::npos;
            }
        }
        auto is = [&](std::string_view want) {
            if (name.size() != want.size()) return false;
            for (std::size_t i = 0; i < want.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(name[i])) != want[i]) return false;
            return true;
        };
        if (is("gzip") || is("x-gzip"))
            gzip = allowed;
        else if (is("br"))
            brotli = allowed;
        else if (name == "*")
            any = allowed;
    }
    return {gzip.value_or(any.value_or(false)), brotli.value_or(any.value_or(false))};
}

// Whether If-None-Match names `etag` (weakly compared, as that header is) or is "*".
bool NoneMatchHits(std::string_view header, std::string_view etag) {
    while (!header.empty()) {
        std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item == "*") return true;
        if (item.rfind("W/", 0) == 0) item.remove_prefix(2);
        if (item == etag) return true;
    }
    return false;
}

// Each part of a path below the folder is a plain name: not empty, no leading dot (so neither
// ".." nor a dot-file), no backslash or NUL.
std::optional<std::vector<std::string>> Segments(std::string_view relative) {
    std::vector<std::string> parts;
    while (true) {
        std::size_t slash = relative.find('/');
        std::string_view part = relative.substr(0, slash);
        if (part.empty() || part.front() == '.' ||
            part.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
            return std::nullopt;
        parts.emplace_back(part);
        if (slash == std::string_view::npos) return parts;
        relative = relative.substr(slash + 1);
    }
}

class Fd {
public:
    explicit Fd(int fd = -1) : _fd(fd) {}
    ~Fd() {
        if (_fd >= 0) ::close(_fd);
    }
    Fd(Fd&& o) noexcept : _fd(std::exchange(o._fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            if (_fd >= 0) ::close(_fd);
            _fd = std::exchange(o._fd, -1);
        }
        return *this;
    }
    int Get() const { return _fd; }
    explicit operator bool() const { return _fd >= 0; }

private:
    int _fd;
};

// Opens a regular file `name` in the folder `dir` without following a link, and without
// waiting on a pipe or a device that someone left there.
Fd OpenRegular(int dir, const std::string& name, struct stat& st) {
    Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return Fd();
    return fd;
}

std::optional<std::string> ReadAll(int fd, off_t size) {
    std::string data(std::size_t(size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::pread(fd, data.data() + done, data.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += std::size_t(n);
    }
    return data;
}

std::string Gzip(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

std::string Brotli(const std::string& data) {
    // Quality 9 compresses a few megabytes of WebAssembly in a fraction of a second, within a
    // few percent of the slowest setting.
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0) return {};
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        return {};
    out.resize(size);
    return out;
}

struct Variant {
    std::string body;
    std::string etag;
};

// One file as last read, with its compressed forms made on first demand.
struct Entry {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    FileType type;
    Variant identity;

    std::mutex mutex;
    std::optional<Variant> gzip, brotli;  // an empty body: the coding does not pay

    bool Same(const struct stat& st) const {
        return st.st_dev == dev && st.st_ino == ino && st.st_size == size &&
               st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec;
    }
};

void AddSecurityHeaders(HttpAnswer& a) {
    a.Headers.emplace_back("Content-Security-Policy", CONTENT_SECURITY_POLICY);
    a.Headers.emplace_back("X-Content-Type-Options", "nosniff");
    a.Headers.emplace_back("Referrer-Policy", "no-referrer");
    a.Headers.emplace_back("X-Frame-Options", "DENY");
    a.Headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
}

HttpAnswer Text(int status, std::string text) {
    HttpAnswer a{status, std::move(text), "text/plain; charset=utf-8", {}};
    AddSecurityHeaders(a);
    return a;
}

}  // namespace

struct WebFolder::Impl {
    std::filesystem::path folder;
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Entry>, std::less<>> files;

    // The entry for `relative`, read again when the file changed; none when it is not a regular
    // file inside the folder reached through folders alone.
    std::shared_ptr<Entry> Find(const std::vector<std::string>& parts, const std::string& relative,
                                Fd& dirOut) {
        Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir) return nullptr;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            Fd next(::openat(dir.Get(), parts[i].c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next) return nullptr;
            dir = std::move(next);
        }
        struct stat st {};
        Fd fd = OpenRegular(dir.Get(), parts.back(), st);
        if (!fd || st.st_size > MAX_FILE_BYTES) return nullptr;
        {
            std::lock_guard lock(mutex);
            auto it = files.find(relative);
            if (it != files.end() && it->second->Same(st)) {
                dirOut = std::move(dir);
                return it->second;
            }
        }
        auto data = ReadAll(fd.Get(), st.st_size);
        if (!data) return nullptr;
        auto entry = std::make_shared<Entry>();
        entry->dev = st.st_dev;
        entry->ino = st.st_ino;
        entry->size = st.st_size;
        entry->mtime = st.st_mtim;
        entry->type = TypeOf(parts.back());
        entry->identity.etag =
            "\"" + engine::crypto::HexEncode(engine::crypto::Sha256(*data)).substr(0, 32) + "\"";
        entry->identity.body = std::move(*data);
        {
            std::lock_guard lock(mutex);
            files[relative] = entry;
        }
        dirOut = std::move(dir);
        return entry;
    }

    // The file's form in `coding`: a file NAME.br or NAME.gz beside it made at build time (no
    // older than the file), else compressed here once.
    static const Variant& Encoded(Entry& e, Coding coding, int dir, const std::string& name) {
        std::lock_guard lock(e.mutex);
        auto& slot = coding == Coding::Brotli ? e.brotli : e.gzip;
        if (slot) return *slot;
        Variant v;
        const char* suffix = coding == Coding::Brotli ? ".br" : ".gz";
        struct stat st {};
        Fd fd = OpenRegular(dir, name + suffix, st);
        if (fd && st.st_size < MAX_FILE_BYTES &&
            (st.st_mtim.tv_sec > e.mtime.tv_sec ||
             (st.st_mtim.tv_sec == e.mtime.tv_sec && st.st_mtim.tv_nsec >= e.mtime.tv_nsec))) {
            if (auto data = ReadAll(fd.Get(), st.st_size)) v.body = std::move(*data);
        }
        if (v.body.empty())
            v.body = coding == Coding::Brotli ? Brotli(e.identity.body) : Gzip(e.identity.body);
        if (v.body.size() >= e.identity.body.size()) v.body.clear();
        // Each coding has its own tag: a cache must not answer one with the other's bytes.
        std::string tag = e.identity.etag;
        tag.insert(tag.size() - 1, coding == Coding::Brotli ? "-br" : "-gz");
        v.etag = std::move(tag);
        slot = std::move(v);
        return *slot;
    }
};

WebFolder::WebFolder(std::filesystem::path folder) : _impl(std::make_unique<Impl>()) {
    _impl->folder = std::move(folder);
}

WebFolder::~WebFolder() = default;

const std::filesystem::path& WebFolder::Folder() const {
    return _impl->folder;
}

bool WebFolder::Claims(std::string_view path) {
    return path.rfind(ROOT, 0) == 0 && (path.size() == ROOT.size() || path[ROOT.size()] == '/');
}

HttpAnswer WebFolder::Serve(const HttpRequest& request) {
    if (request.Method != "GET" && request.Method != "HEAD") {
        HttpAnswer a = Text(405, "only GET and HEAD here\n");
        a.Headers.emplace_back("Allow", "GET, HEAD");
        return a;
    }
    if (request.Path == ROOT) {
        HttpAnswer a = Text(301, "moved to /play/\n");
        a.Headers.emplace_back("Location", "/play/");
        return a;
    }
    if (_impl->folder.empty())
        return Text(404,
                    "The game's web build is not served here: build it with `make web`, or name "
                    "its folder with --web-folder or `folder` under [web] in service.toml.\n");

    std::string relative = request.Path.substr(ROOT.size() + 1);
    if (relative.empty() || relative.back() == '/') relative += "index.html";
    auto parts = Segments(relative);
    if (!parts) return Text(404, "not found\n");
    Fd dir;
    auto entry = _impl->Find(*parts, relative, dir);
    if (!entry) return Text(404, "not found\n");

    const Variant* chosen = &entry->identity;
    std::string_view coding;
    bool varies = entry->type.compressible && entry->identity.body.size() >= MIN_COMPRESSED_BYTES;
    if (varies) {
        Accepted accepted = ParseAcceptEncoding(request.Header("Accept-Encoding"));
        for (Coding c : {Coding::Brotli, Coding::Gzip}) {
            if (c == Coding::Brotli ? !accepted.brotli : !accepted.gzip) continue;
            const Variant& v = Impl::Encoded(*entry, c, dir.Get(), parts->back());
            if (v.body.empty()) continue;
            chosen = &v;
            coding = c == Coding::Brotli ? "br" : "gzip";
            break;
        }
    }

    HttpAnswer a;
    AddSecurityHeaders(a);
    a.Headers.emplace_back("ETag", chosen->etag);
    // The names carry no version, so every use asks whether the file changed (a 304 when not).
    a.Headers.emplace_back("Cache-Control", "no-cache");
    if (varies) a.Headers.emplace_back("Vary", "Accept-Encoding");
    if (NoneMatchHits(request.Header("If-None-Match"), chosen->etag)) {
        a.Status = 304;
        return a;
    }
    a.Status = 200;
    a.ContentType = std::string(entry->type.type);
    if (!coding.empty()) a.Headers.emplace_back("Content-Encoding", std::string(coding));
    a.Body = chosen->body;
    return a;
}

std::filesystem::path DefaultWebFolder() {
    std::error_code ec;
    auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    auto dir = (program.parent_path() / VANTOR_WEB_FROM_PROGRAM).lexically_normal();
    // Through the build tree's link, the folder is where the web build writes.
    auto real = std::filesystem::canonical(dir, ec);
    if (ec || !std::filesystem::is_directory(real, ec)) return {};
    return real;
}

}  // namespace service
