#include "service/HttpsServer.h"

#include <malloc.h>
#include <openssl/ssl.h>

#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "engine/crypto/Crypto.h"

namespace service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using std::chrono::seconds;

// The first header whose name matches without regard to case wins. An absent header and one with
// an empty value both give an empty string.
std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : Headers)
        if (beast::iequals(key, beast::string_view(name.data(), name.size()))) return value;
    return {};
}

namespace {

// A refused body up to this size is read and dropped, so that a client that sends its whole
// request before reading still sees the answer; a larger one ends the connection.
constexpr std::uint64_t DRAIN_LIMIT = 64 << 20;
// However steady its progress, a body is in within this long.
constexpr auto BODY_DEADLINE = std::chrono::minutes(5);

// The value 0 to 15 of a hex digit in either case, so 'b' gives 98 - 97 + 10 = 11; -1 for any
// other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass: "%2F" becomes "/", while "%2541" becomes "%41" and is not decoded
// again. A malformed or cut-off escape such as "%zz" or "%4" is copied as it stands, and "+" is
// left alone.
std::string PercentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The bound makes sure both digits exist before either is read. In "%4" i + 2 is 2, which
        // is not below the size 2, so hi stays -1.
        int hi = s[i] == '%' && i + 2 < s.size() ? HexDigit(s[i + 1]) : -1;
        int lo = hi >= 0 ? HexDigit(s[i + 2]) : -1;
        if (lo >= 0) {
            out.push_back(char(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// True for every code in Beast's HTTP error category, which also holds end_of_stream,
// partial_message and the two limit errors. Callers must sort those out themselves before they
// treat the rest as a malformed request.
bool IsParseError(const beast::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_method).category();
}

// A TLS server context serving the given PEM chain and key. Throws std::runtime_error.
std::shared_ptr<asio::ssl::context> MakeContext(const std::string& certChainFile,
                                                const std::string& keyFile) {
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    SSL_CTX* ctx = context->native_handle();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    // An idle connection gives its read and write buffers back.
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
    if (SSL_CTX_use_certificate_chain_file(ctx, certChainFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1)
        throw std::runtime_error("can't use the certificate " + certChainFile + " with its key");
    return context;
}

struct Shared {
    HttpLimits limits;
    HttpsServer::Handler handler;
    HttpsServer::BodyLimit bodyLimit;
    HttpsServer::Logger logger;

    // Guards total, closed and perAddress, and is the mutex that a waiting stop sleeps on.
    std::mutex mutex;
    int total = 0;
    std::uint64_t closed = 0;  // connections ended since the last trim
    // Live connections by remote address. An entry is erased when its count reaches zero, so the
    // map does not grow with every address ever seen.
    std::unordered_map<std::string, int> perAddress;
    // Answers being made or written, for a stop that lets them finish. Counted without the
    // lock, which every serving thread would otherwise take twice a request; only a stop that
    // waits for the count is woken.
    std::atomic<int> answering{0};
    // Set before the stop first checks the count. Either the last EndAnswer sees this flag and
    // notifies, or the stop sees the count already at zero.
    std::atomic<bool> draining{false};
    std::condition_variable answered;

    // Request ids: this process's random prefix, then a count.
    char idPrefix[9] = {};
    std::atomic<std::uint64_t> requests{0};
    std::uint64_t accepted = 0, refusedFull = 0, refusedPerAddress = 0;  // under the mutex
    std::atomic<std::uint64_t> headerTooLarge{0}, tooManyFields{0}, bodyTooLarge{0}, malformed{0};

    std::string NextId() {
        std::uint64_t n = requests.fetch_add(1, std::memory_order_relaxed);
        char id[8 + 1 + 16 + 1];
        std::memcpy(id, idPrefix, 8);
        id[8] = '-';
        auto end = std::to_chars(id + 9, id + sizeof id, n, 16).ptr;
        return std::string(id, std::size_t(end - id));
    }

    void BeginAnswer() { answering.fetch_add(1); }
    void EndAnswer() {
        // fetch_sub returns the value before the subtraction, so 1 means that this was the last
        // answer under way.
        if (answering.fetch_sub(1) == 1 && draining.load()) {
            // Taking the lock keeps the notification from falling between the waiter's check of
            // the count and its going to sleep, where it would be lost.
            std::lock_guard lock(mutex);
            answered.notify_all();
        }
    }

    bool Admit(const std::string& address) {
        std::lock_guard lock(mutex);
        if (total >= limits.MaxConnections) {
            ++refusedFull;
            return false;
        }
        auto [it, added] = perAddress.try_emplace(address, 0);
        if (it->second >= limits.PerAddressConnections) {
            ++refusedPerAddress;
            return false;
        }
        ++it->second;
        ++total;
        ++accepted;
        return true;
    }
    void Release(const std::string& address) {
        std::lock_guard lock(mutex);
        --total;
        ++closed;
        auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    }
};

class Session;

// The live connections, so that Stop can close them once no thread serves any more.
struct Registry {
    std::mutex mutex;
    // Weak pointers, so that being listed does not keep a connection alive. The raw pointer is
    // only a key for the destructor's erase.
    std::unordered_map<Session*, std::weak_ptr<Session>> live;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, std::shared_ptr<asio::ssl::context> ctx,
            std::shared_ptr<Shared> shared, std::shared_ptr<Registry> registry, std::string address)
        : _ctx(std::move(ctx)),
          _stream(std::move(socket), *_ctx),
          _shared(std::move(shared)),
          _registry(std::move(registry)),
          _address(std::move(address)),
          _buffer(_shared->limits.MaxHeaderBytes + 8192) {}

    ~Session() {
        {
            // The registry's lock is taken here, so nobody may drop the last reference to a
            // session while holding that lock.
            std::lock_guard lock(_registry->mutex);
            _registry->live.erase(this);
        }
        _shared->Release(_address);
    }

    // Kept apart from the constructor because shared_from_this works only once a shared_ptr owns
    // the object. It is called on the accept thread, and the dispatch moves the handshake to the
    // thread of the connection's own loop.
    void Run() {
        {
            std::lock_guard lock(_registry->mutex);
            _registry->live.emplace(this, weak_from_this());
        }
        asio::dispatch(_stream.get_executor(), [self = shared_from_this()] { self->Handshake(); });
    }

    // Only once no thread runs the event loop.
    void CloseNow() {
        // Closes the TCP socket without a TLS goodbye, which would need a running loop. An error
        // makes no difference at this point.
        beast::error_code ec;
        beast::get_lowest_layer(_stream).socket().close(ec);
    }

private:
    const HttpLimits& Limits() const { return _shared->limits; }
    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(_stream); }

    void Handshake() {
        // One deadline for the handshake and the first request's header: a peer that trickles
        // either is cut off all the same.
        Lowest().expires_after(seconds(Limits().HeaderSeconds));
        _stream.async_handshake(asio::ssl::stream_base::server,
                                [self = shared_from_this()](beast::error_code ec) {
                                    if (!ec) self->ReadHeader();
                                });
    }

    // Waits between two requests of a kept-alive connection. Silence is allowed for IdleSeconds,
    // but once the first bytes are in, the rest of the header has to arrive within HeaderSeconds.
    void WaitForRequest() {
        // A client may send its next request without waiting for the answer. Those bytes are
        // already in the buffer, and waiting for the socket to deliver more could stall until the
        // idle timeout.
        if (_buffer.size() > 0) {
            Lowest().expires_after(seconds(Limits().HeaderSeconds));
            ReadHeader();
            return;
        }
        Lowest().expires_after(seconds(Limits().IdleSeconds));
        _stream.async_read_some(_buffer.prepare(4096), [self = shared_from_this()](
                                                           beast::error_code ec, std::size_t n) {
            if (ec) return;
            self->_buffer.commit(n);
            self->Lowest().expires_after(seconds(self->Limits().HeaderSeconds));
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        // A Beast parser reads just one message, so each request gets a new one. The deadline is
        // left to the callers, since the first header shares the handshake's.
        _parser.emplace();
        _parser->header_limit(std::uint32_t(Limits().MaxHeaderBytes));
        // The body's limit depends on the path; it is checked once the header is in.
        _parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        http::async_read_header(
            _stream, _buffer, *_parser,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        if (ec == http::error::header_limit) {
            _shared->headerTooLarge.fetch_add(1, std::memory_order_relaxed);
            return Refuse(431);
        }
        if (ec == http::error::end_of_stream || ec == http::error::partial_message) return;
        if (ec) {
            if (IsParseError(ec)) Refuse(400);
            return;
        }
        auto& message = _parser->get();
        std::size_t fields = 0;
        for (auto it = message.begin(); it != message.end(); ++it) ++fields;
        if (fields > Limits().MaxHeaderCount) {
            _shared->tooManyFields.fetch_add(1, std::memory_order_relaxed);
            return Refuse(431);
        }

        _request = {};
        _request.Method = std::string(message.method_string());
        std::string_view target(message.target().data(), message.target().size());
        _request.Path = PercentDecoded(target.substr(0, target.find('?')));
        _request.RemoteAddress = _address;
        _request.Id = _shared->NextId();
        _request.Headers.reserve(fields);
        for (const auto& f : message)
            _request.Headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
        _keepAlive = message.keep_alive();
        _version = message.version();

        std::size_t limit = _shared->bodyLimit ? _shared->bodyLimit(_request.Path) : 0;
        bool expectContinue = beast::iequals(message[http::field::expect], "100-continue");
        auto length = _parser->content_length();
        if (length && *length > limit) {
            _request.BodyRefused = true;
            _keepAlive = false;
            _linger = true;
            if (expectContinue || *length > DRAIN_LIMIT) return Answer();
            return Drain(*length);
        }
        if (_parser->is_done()) return Answer();
        _parser->body_limit(std::uint64_t(limit));
        _bodyStart = std::chrono::steady_clock::now();
        if (!expectContinue) return ReadBody();
        static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
        Lowest().expires_after(seconds(Limits().TransferSeconds));
        asio::async_write(_stream, asio::buffer(CONTINUE),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (!ec) self->ReadBody();
                          });
    }

    // Reads one piece and calls itself until the body is complete. Each piece renews the transfer
    // timeout, which alone would let a slow sender go on without end, so the total time since
    // _bodyStart is checked as well.
    void ReadBody() {
        Lowest().expires_after(seconds(Limits().TransferSeconds));
        http::async_read_some(
            _stream, _buffer, *_parser,
            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec == http::error::body_limit) {
                    // A chunked body beyond the limit: refused, and the rest is not read.
                    self->_request.BodyRefused = true;
                    self->_keepAlive = false;
                    self->_linger = true;
                    return self->Answer();
                }
                if (ec) {
                    // A partial message means that the client has gone, so only malformed data,
                    // such as a bad chunk header, gets a 400.
                    if (IsParseError(ec) && ec != http::error::partial_message) self->Refuse(400);
                    return;
                }
                if (self->_parser->is_done()) {
                    self->_request.Body = std::move(self->_parser->get().body());
                    return self->Answer();
                }
                if (std::chrono::steady_clock::now() - self->_bodyStart > BODY_DEADLINE) return;
                self->ReadBody();
            });
    }

    // Reads and drops `remaining` bytes of a refused body, then answers.
    void Drain(std::uint64_t remaining) {
        // Part of the body may have arrived with the header. With 10000 bytes remaining and 3000
        // buffered, 3000 are dropped and 7000 are left to read.
        std::uint64_t buffered = std::min<std::uint64_t>(remaining, _buffer.size());
        _buffer.consume(std::size_t(buffered));
        remaining -= buffered;
        if (remaining == 0) return Answer();
        Lowest().expires_after(seconds(Limits().TransferSeconds));
        std::size_t chunk = std::size_t(std::min<std::uint64_t>(remaining, 16384));
        _stream.async_read_some(_buffer.prepare(chunk), [self = shared_from_this(), remaining](
                                                            beast::error_code ec, std::size_t n) {
            if (ec) return;
            self->_buffer.commit(n);
            // The bytes just read are not subtracted here: they sit in the buffer, and the next
            // call takes them off.
            self->Drain(remaining);
        });
    }

    void Answer() {
        if (_request.BodyRefused) _shared->bodyTooLarge.fetch_add(1, std::memory_order_relaxed);
        _shared->BeginAnswer();
        auto start = std::chrono::steady_clock::now();
        HttpAnswer answer;
        try {
            answer = _shared->handler(_request);
        } catch (...) {
            answer = {500, "", ""};
        }
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (_shared->logger) _shared->logger(_request.Path, answer.Status, ms, _request.Id);
        _request.Body.clear();
        _request.Body.shrink_to_fit();
        Write(std::move(answer), _request.Id, _request.Method == "HEAD");
    }

    // An answer to a request that could not be read; the connection ends after it.
    void Refuse(int status) {
        if (status == 400) _shared->malformed.fetch_add(1, std::memory_order_relaxed);
        _shared->BeginAnswer();
        std::string id = _shared->NextId();
        if (_shared->logger) _shared->logger("", status, 0.0, id);
        _keepAlive = false;
        _linger = true;
        _version = 11;
        Write({status, "", ""}, id);
    }

    // A HEAD request gets the header of the answer a GET would have had, without its body.
    void Write(HttpAnswer answer, std::string_view id, bool headOnly = false) {
        _response.emplace(http::status(answer.Status), _version);
        _response->set("X-Request-Id", beast::string_view(id.data(), id.size()));
        for (auto& [name, value] : answer.Headers) _response->set(name, value);
        if (!answer.Body.empty()) {
            _response->set(http::field::content_type, answer.ContentType);
            _response->body() = std::move(answer.Body);
        }
        _response->keep_alive(_keepAlive);
        _response->prepare_payload();
        // A 304 stands for the answer the client holds: no length of its own.
        if (answer.Status == 304) _response->erase(http::field::content_length);
        Lowest().expires_after(seconds(Limits().TransferSeconds));
        auto done = [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->_serializer.reset();
            self->_response.reset();
            self->_shared->EndAnswer();
            if (ec) return;
            if (self->_linger) return self->Linger(0);
            if (!self->_keepAlive) return self->Shutdown();
            self->WaitForRequest();
        };
        if (!headOnly) return http::async_write(_stream, *_response, std::move(done));
        _serializer.emplace(*_response);
        http::async_write_header(_stream, *_serializer, std::move(done));
    }

    // Sends the TLS close notice and gives the peer one second to reply. Whatever the result, the
    // handler drops its reference and the session ends.
    void Shutdown() {
        Lowest().expires_after(seconds(1));
        _stream.async_shutdown([self = shared_from_this()](beast::error_code) {});
    }

    // After refusing a request whose rest may still be coming: stop sending, then read and drop
    // what arrives for a moment, so that closing does not reset the connection before the
    // client has read the answer.
    void Linger(std::size_t dropped) {
        beast::error_code ec;
        // Works on the TCP layer below TLS: the bytes that follow are thrown away, so they need no
        // decrypting.
        Lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec || dropped > (1 << 20)) return;
        // Set on the first call only, so the two seconds cover the whole wait however many reads
        // it takes. More than 1 MiB of dropped data ends it sooner.
        if (dropped == 0) Lowest().expires_after(seconds(2));
        Lowest().async_read_some(asio::buffer(_scratch), [self = shared_from_this(), dropped](
                                                             beast::error_code e, std::size_t n) {
            if (!e) self->Linger(dropped + n);
        });
    }

    // The context this connection was made with, kept while it lives though a reload replaces it.
    std::shared_ptr<asio::ssl::context> _ctx;
    beast::ssl_stream<beast::tcp_stream> _stream;
    std::shared_ptr<Shared> _shared;
    std::shared_ptr<Registry> _registry;
    std::string _address;
    beast::flat_buffer _buffer;
    std::optional<http::request_parser<http::string_body>> _parser;
    std::optional<http::response<http::string_body>> _response;
    std::optional<http::response_serializer<http::string_body>> _serializer;
    HttpRequest _request;
    bool _keepAlive = false;
    // Set by a refusal and never cleared, since the connection does not serve another request
    // after one.
    bool _linger = false;
    std::array<char, 4096> _scratch;
    unsigned _version = 11;
    std::chrono::steady_clock::time_point _bodyStart;
};

}  // namespace

struct HttpsServer::Impl {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::shared_ptr<Registry> registry = std::make_shared<Registry>();
    // Replaced by a reload; each connection holds the one it was made with.
    std::mutex ctxMutex;
    std::shared_ptr<asio::ssl::context> ctx;
    // Declared after the context: the connections they still hold when destroyed use it.
    // One loop per serving thread, each connection on one of them: no locks inside a loop, and
    // a slow answer holds up only the connections of its own loop.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    // After the loops: a pending accept holds a socket of one of them.
    asio::io_context acceptLoop{1};
    tcp::acceptor acceptor{acceptLoop};
    asio::steady_timer retry{acceptLoop};
    asio::steady_timer trim{acceptLoop};
    asio::steady_timer heartbeat{acceptLoop};
    std::function<void()> beat;
    std::chrono::milliseconds beatEvery{0};
    // Serving loops that have not yet come round since the last beat.
    std::shared_ptr<std::atomic<int>> behind = std::make_shared<std::atomic<int>>(0);
    std::vector<std::thread> threads;
    std::size_t next = 0;
    bool stopped = false;

    void Accept() {
        auto& loop = *loops[next++ % loops.size()];
        acceptor.async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
            if (ec) {
                // Out of file descriptors or the like: try again shortly instead of spinning.
                retry.expires_after(std::chrono::milliseconds(50));
                retry.async_wait([this](beast::error_code e) {
                    if (!e) Accept();
                });
                return;
            }
            beast::error_code e;
            auto remote = socket.remote_endpoint(e);
            std::string address = e ? std::string() : remote.address().to_string();
            if (!e && shared->Admit(address)) {
                socket.set_option(tcp::no_delay(true), e);
                std::shared_ptr<asio::ssl::context> current;
                {
                    std::lock_guard lock(ctxMutex);
                    current = ctx;
                }
                std::make_shared<Session>(std::move(socket), std::move(current), shared, registry,
                                          address)
                    ->Run();
            } else {
                socket.close(e);
            }
            Accept();
        });
    }

    // Freed connection buffers stay with the allocator's per-thread arenas; after a burst of
    // connections has ended, hand the free pages back so the resident size returns to its start.
    void TrimNow() {
        // Checks every two seconds, and trims after 256 ended connections or once the last one is
        // gone. With 100 ended and one still open it waits; with 3 ended and none open it trims.
        // Resetting the count keeps an idle server from trimming on every tick.
        trim.expires_after(std::chrono::seconds(2));
        trim.async_wait([this](beast::error_code ec) {
            if (ec) return;
            bool ended = false;
            {
                std::lock_guard lock(shared->mutex);
                ended = shared->closed >= 256 || (shared->closed > 0 && shared->total == 0);
                if (ended) shared->closed = 0;
            }
#ifdef __GLIBC__
            if (ended) ::malloc_trim(0);
#endif
            TrimNow();
        });
    }

    // Beats when every serving loop ran the probe posted at the last tick, then posts new ones.
    void Heartbeat() {
        heartbeat.expires_after(beatEvery);
        heartbeat.async_wait([this](beast::error_code ec) {
            if (ec) return;
            if (behind->load() == 0) {
                beat();
                behind->store(int(loops.size()));
                for (auto& loop : loops)
                    asio::post(*loop, [behind = behind] { behind->fetch_sub(1); });
            }
            Heartbeat();
        });
    }

    static void RunLoop(asio::io_context& io) {
        // run returns normally only when the loop is stopped or out of work. After an exception it
        // may be called again without a restart, so the other connections on the loop carry on.
        for (;;) {
            try {
                io.run();
                return;
            } catch (...) {
                // A handler's failure ends its connection, never the loop.
            }
        }
    }
};

HttpsServer::HttpsServer(const std::string& certChainFile, const std::string& keyFile,
                         HttpLimits limits, Handler handler, BodyLimit bodyLimit, Logger logger)
    : _impl(std::make_unique<Impl>()) {
    auto& s = *_impl->shared;
    s.limits = limits;
    s.handler = std::move(handler);
    s.bodyLimit = std::move(bodyLimit);
    s.logger = std::move(logger);
    std::string prefix = engine::crypto::RandomBytes(4);
    static const char HEX[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        s.idPrefix[2 * i] = HEX[(unsigned char)prefix[i] >> 4];
        s.idPrefix[2 * i + 1] = HEX[(unsigned char)prefix[i] & 15];
    }
    _impl->ctx = MakeContext(certChainFile, keyFile);
}

void HttpsServer::ReloadCertificate(const std::string& certChainFile, const std::string& keyFile) {
    auto fresh = MakeContext(certChainFile, keyFile);
    std::lock_guard lock(_impl->ctxMutex);
    _impl->ctx = std::move(fresh);
}

void HttpsServer::SetHeartbeat(std::function<void()> beat, std::chrono::milliseconds every) {
    _impl->beat = std::move(beat);
    _impl->beatEvery = every;
}

HttpFigures HttpsServer::Figures() const {
    auto& s = *_impl->shared;
    HttpFigures f;
    {
        std::lock_guard lock(s.mutex);
        f.Open = s.total;
        f.Accepted = s.accepted;
        f.RefusedFull = s.refusedFull;
        f.RefusedPerAddress = s.refusedPerAddress;
    }
    f.HeaderTooLarge = s.headerTooLarge.load();
    f.TooManyFields = s.tooManyFields.load();
    f.BodyTooLarge = s.bodyTooLarge.load();
    f.Malformed = s.malformed.load();
    return f;
}

HttpsServer::~HttpsServer() {
    // The threads must be joined before the members go, because destroying a joinable std::thread
    // ends the program.
    Stop();
}

// Listens on the first address the host resolves to and returns the actual port, so port 0 lets
// the system choose one. Any failure throws.
int HttpsServer::Bind(const std::string& host, int port) {
    auto& d = *_impl;
    beast::error_code ec;
    tcp::resolver resolver(d.acceptLoop);
    auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
    if (ec || found.empty()) throw std::runtime_error("can't resolve " + host);
    tcp::endpoint endpoint = found.begin()->endpoint();
    d.acceptor.open(endpoint.protocol(), ec);
    if (!ec) d.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) d.acceptor.bind(endpoint, ec);
    if (!ec) d.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        beast::error_code ignored;
        // Leaves the acceptor closed, since opening one that is already open fails and a later
        // Bind could not succeed.
        d.acceptor.close(ignored);
        throw std::runtime_error("can't listen on " + host + ":" + std::to_string(port) + ": " +
                                 ec.message());
    }
    return d.acceptor.local_endpoint().port();
}

void HttpsServer::Start(int threads) {
    auto& d = *_impl;
    for (int i = 0; i < std::max(1, threads); ++i) {
        d.loops.push_back(std::make_unique<asio::io_context>(1));
        // Kept running while it has no connection.
        auto guard = std::make_shared<asio::executor_work_guard<asio::io_context::executor_type>>(
            d.loops.back()->get_executor());
        d.threads.emplace_back([io = d.loops.back().get(), guard] { Impl::RunLoop(*io); });
    }
    d.Accept();
    d.TrimNow();
    if (d.beat && d.beatEvery.count() > 0) d.Heartbeat();
    d.threads.emplace_back([&d] { Impl::RunLoop(d.acceptLoop); });
}

// Repeated calls do nothing, so the destructor may follow an explicit stop. It must not be called
// from the handler, because a thread can't join itself.
void HttpsServer::Stop(int graceSeconds) {
    auto& d = *_impl;
    if (d.stopped) return;
    d.stopped = true;
    if (graceSeconds > 0 && !d.threads.empty()) {
        // No new connections; the answers under way are made and written first.
        asio::post(d.acceptLoop, [&d] {
            beast::error_code ec;
            d.acceptor.close(ec);
        });
        auto& sh = *d.shared;
        sh.draining = true;
        std::unique_lock lock(sh.mutex);
        // Gives up after the grace period even if answers are still under way. Connections that
        // are idle or still sending a request are not waited for.
        sh.answered.wait_for(lock, std::chrono::seconds(graceSeconds),
                             [&] { return sh.answering.load() == 0; });
    }
    d.acceptLoop.stop();
    for (auto& loop : d.loops) loop->stop();
    // From here on no other thread touches the acceptor or the sessions, which is what CloseNow
    // requires.
    for (auto& t : d.threads) t.join();
    d.threads.clear();
    beast::error_code ec;
    d.acceptor.close(ec);
    // Strong references are gathered under the lock and used after it is released, because a
    // session destroyed while it is held would wait for the same mutex.
    std::vector<std::shared_ptr<Session>> open;
    {
        std::lock_guard lock(d.registry->mutex);
        for (auto& [ptr, weak] : d.registry->live)
            if (auto s = weak.lock()) open.push_back(std::move(s));
    }
    for (auto& s : open) s->CloseNow();
}

}  // namespace service
