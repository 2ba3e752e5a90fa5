/*
 * Sends queued mail from a background thread, either to an SMTP relay through libcurl or, with no
 * relay set, to a local mbox file. Queue stores a row, sealing a sensitive body first, and wakes
 * Loop, which fetches pending rows, opens sealed ones, hands each to Deliver and records the
 * outcome in storage. The sealing key lives only in the Mailer's memory, so a sealed body can be
 * opened only by the instance that queued it. The flags _stop and _wake are shared between threads
 * under _m, while storage and network work runs outside that lock.
 */
#include "service/Mailer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/store/SafeFiles.h"

namespace service {
namespace {

constexpr int MAX_ATTEMPTS = 5;
// Marks a body made by Seal; Open refuses a body without it. On its own, with nothing after it, it
// stands for a seal that failed.
constexpr const char* SEALED = "sealed:";
// Seal and Open never set a nonce length, so NONCE must stay at OpenSSL's GCM default of 12 bytes.
// TAG is the full 16-byte GCM tag.
constexpr std::size_t NONCE = 12, TAG = 16;

// Header values are one line: any CR or LF would start a header of the sender's choosing.
std::string OneLine(std::string_view s) {
    std::string out;
    for (char c : s) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
    return out;
}

// Bytes of the UTF-8 sequence starting at `i`; a byte that starts none counts alone.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so three bytes. A continuation
    // byte (0x80 to 0xBF) matches no case and counts as one.
    std::size_t n = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 1;
    // A sequence cut off by the end of the text, or broken by a byte that is not 10xxxxxx, also
    // counts as one byte, so callers always advance and never read past the end.
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// A header value beyond printable ASCII goes as RFC 2047 encoded-words ("=?UTF-8?B?...?="), each
// at most 75 characters and made of whole UTF-8 sequences, one word a folded line.
std::string HeaderText(std::string_view s) {
    // An empty value counts as plain and comes back unchanged. Control characters such as a tab
    // don't, and force the encoded form.
    bool plain = std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    if (plain) return std::string(s);
    // 75 less the 12 characters around the base64 is 63; 60 base64 characters carry 45 bytes.
    constexpr std::size_t MAX_WORD_BYTES = 45;
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t end = i;
        // Fills one word with whole sequences. With three-byte characters 15 fit exactly (45
        // bytes); with four-byte ones 11 fit (44 bytes), as a twelfth would make 48. A sequence is
        // at most 4 bytes, so each word takes at least one and the outer loop ends.
        while (end < s.size()) {
            std::size_t n = SequenceLength(s, end);
            if (end + n - i > MAX_WORD_BYTES) break;
            end += n;
        }
        // CRLF and a space fold the header: the space marks the next line as a continuation, and
        // decoders drop the break between adjacent encoded-words.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + engine::crypto::Base64Encode(s.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

// Turns every line end into CRLF, as SMTP requires. A CR takes a following LF with it, so "a\r\nb"
// keeps one break, while a lone CR or a lone LF becomes a full CRLF.
std::string CrlfBody(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += "\r\n";
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else if (s[i] == '\n') {
            out += "\r\n";
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The message being uploaded and how much of it libcurl has taken so far; it must outlive the
// transfer.
struct Upload {
    std::string text;
    std::size_t pos = 0;
};

// Copies as much as fits in libcurl's buffer and moves on. Once the text is used up n is 0, which
// libcurl reads as the end of the message.
size_t ReadCallback(char* buffer, size_t size, size_t count, void* user) {
    auto* u = static_cast<Upload*>(user);
    std::size_t n = std::min(size * count, u->text.size() - u->pos);
    std::memcpy(buffer, u->text.data() + u->pos, n);
    u->pos += n;
    return n;
}

// Seconds since the Unix epoch, from the configured clock when there is one, so that expiry and
// mail dates follow the same time.
std::int64_t Now(const ServiceConfig& c) {
    if (c.Clock) return c.Clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The key and the sender id are fresh random values for each instance. The sender id is stored
// with sensitive rows and passed to PendingMail, since another instance's key could not open them.
// The thread starts last, because Loop uses all of these at once.
Mailer::Mailer(const ServiceConfig& config, Storage& storage)
    : _config(config),
      _storage(storage),
      _key(engine::crypto::RandomBytes(32)),
      _sender(engine::crypto::HexEncode(engine::crypto::RandomBytes(8))) {
    if (!Relayed() && !_config.Mailbox.empty())
        engine::Log::Info("mail: no relay set; mail goes to the mailbox " +
                          _config.Mailbox.string());
    if (Enabled()) _thread = std::thread([this] { Loop(); });
}

Mailer::~Mailer() {
    {
        // Set under the lock so that Loop can't check the flag, miss the change and then sleep
        // through the notification. Loop looks at it only between rounds, so the join waits for
        // the round under way.
        std::lock_guard lock(_m);
        _stop = true;
    }
    _cv.notify_all();
    if (_thread.joinable()) _thread.join();
}

// Works on its own copy of the row and seals before storing, so the storage never receives a
// sensitive body in clear. The row is stored before the wake-up, so the round it triggers can find
// it. secretExpires matters only for sensitive mail.
void Mailer::Queue(MailRow mail, std::int64_t now, std::int64_t secretExpires) {
    if (mail.Sensitive) {
        mail.Body = Seal(mail.Body, secretExpires);
        mail.Sender = _sender;
    }
    _storage.QueueMail(mail, now);
    Notify();
}

// AES-256-GCM over the expiry (8 bytes, big-endian) and the body.
std::string Mailer::Seal(std::string_view body, std::int64_t expires) const {
    std::string plain(8, '\0');
    // Highest byte first: an expiry of 258 gives six zero bytes, then 1 and 2. Being inside the
    // encrypted text, the expiry can't be altered without failing the tag check.
    for (int i = 0; i < 8; ++i)
        plain[std::size_t(i)] = char(std::uint64_t(expires) >> (56 - 8 * i));
    plain.append(body);
    std::string nonce = engine::crypto::RandomBytes(NONCE);
    // Layout: nonce, ciphertext, tag. GCM ciphertext is as long as its input, so a 10-byte body
    // gives 12 + 18 + 16 = 46 bytes before base64.
    std::string out = nonce + std::string(plain.size() + TAG, '\0');
    auto* u = reinterpret_cast<unsigned char*>(out.data());
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int n = 0, f = 0;
    bool ok =
        c &&
        EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(_key.data()),
                           reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
        EVP_EncryptUpdate(c, u + NONCE, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          int(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(c, u + NONCE + n, &f) == 1 &&
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, int(TAG), u + NONCE + plain.size()) == 1;
    EVP_CIPHER_CTX_free(c);
    // The working copy of the secret is wiped whether or not the encryption worked.
    OPENSSL_cleanse(plain.data(), plain.size());
    // Never the clear text in place of a failed seal.
    if (!ok) return SEALED;
    return SEALED + engine::crypto::Base64Encode(out);
}

// Reverses Seal. Gives none for a missing prefix, bad base64, a short payload, a failed tag check
// or an expiry that has been reached; Loop treats them all as lapsed.
std::optional<std::string> Mailer::Open(std::string_view sealed, std::int64_t now) const {
    if (sealed.rfind(SEALED, 0) != 0) return std::nullopt;
    auto raw = engine::crypto::Base64Decode(sealed.substr(std::strlen(SEALED)));
    // At least 36 bytes: nonce, expiry and tag around an empty body. This keeps the subtraction
    // below from wrapping and the 8 expiry bytes readable.
    if (!raw || raw->size() < NONCE + 8 + TAG) return std::nullopt;
    std::size_t length = raw->size() - NONCE - TAG;
    std::string plain(length, '\0');
    auto* in = reinterpret_cast<unsigned char*>(raw->data());
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int n = 0, f = 0;
    // The tag must be set before the final call, which is where GCM checks it. Until that succeeds
    // the decrypted bytes are unverified and must not be used.
    bool ok = c &&
              EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(_key.data()), in) == 1 &&
              EVP_DecryptUpdate(c, reinterpret_cast<unsigned char*>(plain.data()), &n, in + NONCE,
                                int(length)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, int(TAG), in + NONCE + length) == 1 &&
              EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char*>(plain.data()) + n, &f) == 1;
    EVP_CIPHER_CTX_free(c);
    if (!ok) return std::nullopt;
    std::uint64_t expires = 0;
    for (int i = 0; i < 8; ++i)
        expires = expires << 8 | static_cast<unsigned char>(plain[std::size_t(i)]);
    // The expiry second itself is already too late: with an expiry of 1000, a mail opens at 999
    // but not at 1000.
    if (std::int64_t(expires) <= now) return std::nullopt;
    return plain.substr(8);
}

// _wake stays set until Loop clears it, so a call made while Loop is busy delivering still leads
// to another round without the 30-second wait.
void Mailer::Notify() {
    ++_queued;
    {
        std::lock_guard lock(_m);
        _wake = true;
    }
    _cv.notify_all();
}

// Builds the whole message with CRLF line ends, for both the relay and the mailbox. The date is in
// UTC, hence the fixed +0000.
std::string Mailer::Compose(const MailRow& mail, const std::string& from,
                            const std::string& messageId, std::int64_t now) {
    char date[64];
    std::time_t t = std::time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    std::string m;
    m += "Date: " + std::string(date) + "\r\n";
    m += "From: " + OneLine(from) + "\r\n";
    m += "To: " + OneLine(mail.To) + "\r\n";
    if (!mail.ReplyTo.empty()) m += "Reply-To: " + OneLine(mail.ReplyTo) + "\r\n";
    m += "Message-ID: <" + messageId + ">\r\n";
    // OneLine must run first: applied after HeaderText it would turn the folding line breaks into
    // spaces.
    m += "Subject: " + HeaderText(OneLine(mail.Subject)) + "\r\n";
    m += "MIME-Version: 1.0\r\nContent-Type: text/plain; "
         "charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    m += CrlfBody(mail.Body);
    if (m.size() < 2 || m.substr(m.size() - 2) != "\r\n") m += "\r\n";
    return m;
}

std::string Mailer::MessageId() const {
    std::string domain = _config.MailFrom.substr(
        _config.MailFrom.find('@') == std::string::npos ? 0 : _config.MailFrom.find('@') + 1);
    return engine::crypto::HexEncode(engine::crypto::RandomBytes(12)) + "@" + domain;
}

bool Mailer::AppendToMailbox(const std::filesystem::path& mailbox, const std::string& message,
                             std::int64_t now, std::string& error) {
    try {
        if (mailbox.has_parent_path()) engine::files::CreatePrivateFolders(mailbox.parent_path());
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // No link followed, nothing but a plain file of ours, and never readable by others.
    int fd = ::open(mailbox.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "can't open the mailbox " + mailbox.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Checks the opened descriptor, not the path, so the answer is about the very file that will
    // be written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        error = "the mailbox " + mailbox.string() + " is not a plain file of this user";
        return false;
    }
    // The mode given to open applies only when it creates the file; an existing one with group or
    // other permissions is narrowed here.
    if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    // The mbox form: a "From " line before each message, LF line ends, a body line that starts
    // with "From " (after any ">") quoted with one more ">", and an empty line after it.
    char date[64];
    std::time_t t = std::time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &tm);
    std::string text = std::string("From vantor-service ") + date + "\n";
    std::size_t start = 0;
    while (start < message.size()) {
        std::size_t end = message.find("\r\n", start);
        std::string_view line(message.data() + start,
                              (end == std::string::npos ? message.size() : end) - start);
        // "From me" becomes ">From me" and ">From me" becomes ">>From me", so a reader can undo
        // the quoting by removing one ">".
        std::size_t quotes = line.find_first_not_of('>');
        if (quotes != std::string_view::npos && line.substr(quotes).rfind("From ", 0) == 0)
            text += '>';
        text.append(line);
        text += '\n';
        if (end == std::string::npos) break;
        start = end + 2;
    }
    text += '\n';
    ::flock(fd, LOCK_EX);  // a mail reader may lock it too
    bool ok = true;
    // A write may take only part of the text or be interrupted by a signal; the loop carries on
    // from the first byte not yet written.
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "can't write the mailbox " + mailbox.string() + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        done += std::size_t(n);
    }
    // Success is reported only after the data is flushed, because Loop then marks the mail as
    // sent.
    if (ok && ::fsync(fd) != 0) {
        error = "can't write the mailbox " + mailbox.string() + ": " + std::strerror(errno);
        ok = false;
    }
    OPENSSL_cleanse(text.data(), text.size());
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}

bool Mailer::Deliver(const MailRow& mail, std::string& error) {
    if (Relayed()) return SendOne(mail, error);
    std::string message = Compose(mail, _config.MailFrom, MessageId(), Now(_config));
    bool ok = AppendToMailbox(_config.Mailbox, message, Now(_config), error);
    OPENSSL_cleanse(message.data(), message.size());
    // Where to look, never what it says (a reset mail carries a temporary password).
    if (ok)
        engine::Log::Info(fmt::format("outbox: mail {} delivered to the mailbox {} (no relay set)",
                                      mail.Id, _config.Mailbox.string()));
    return ok;
}

// Runs one blocking SMTP transfer. libcurl copies the string options, so temporaries will do for
// them, but it keeps only pointers to the recipient list and the upload, which must last until the
// transfer ends.
bool Mailer::SendOne(const MailRow& mail, std::string& error) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = "curl init failed";
        return false;
    }
    Upload up{Compose(mail, _config.MailFrom, MessageId(), Now(_config))};
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + mail.To + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_URL, _config.SmtpUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + _config.MailFrom + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    if (!_config.SmtpUser.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, _config.SmtpUser.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, _config.SmtpPassword.c_str());
    }
    // Never send credentials or a temporary password over a plain connection, except to a relay
    // on this machine (a local mail daemon).
    bool loopback = _config.SmtpUrl.rfind("smtp://127.0.0.1", 0) == 0 ||
                    _config.SmtpUrl.rfind("smtp://localhost", 0) == 0;
    // With CURLUSESSL_ALL the transfer fails when TLS can't be had; with CURLUSESSL_TRY it goes on
    // without. The cast matters because curl_easy_setopt is variadic and reads a long.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(loopback ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadCallback);
    curl_easy_setopt(curl, CURLOPT_READDATA, &up);
    // Limits the whole transfer to 30 seconds, so a stalled relay can't hold up the mail thread
    // for good.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) error = curl_easy_strerror(rc);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK;
}

void Mailer::Loop() {
    std::unique_lock lock(_m);
    while (!_stop) {
        // Released for the whole round, so that Notify and the destructor never wait for storage
        // or a slow relay.
        lock.unlock();
        try {
            for (auto& mail : _storage.PendingMail(MAX_ATTEMPTS, 20, _sender)) {
                if (mail.Sensitive) {
                    // Opened anew on each attempt, so a secret that expires between retries is not
                    // sent. The clear text goes only into this copy of the row.
                    auto body = Open(mail.Body, Now(_config));
                    if (!body) {
                        _storage.MarkMailFailed(mail.Id, "lapsed before it could be sent");
                        ++_failed;
                        continue;
                    }
                    mail.Body = std::move(*body);
                }
                std::string error;
                if (Deliver(mail, error)) {
                    _storage.MarkMailSent(mail.Id, Now(_config));
                    ++_sent;
                } else {
                    _storage.MarkMailFailed(mail.Id, error);
                    ++_failed;
                    engine::Log::Warning(fmt::format("outbox: mail {} not sent (attempt {}): {}",
                                                     mail.Id, mail.Attempts + 1, error));
                }
            }
        } catch (const std::exception&) {
            // Storage trouble: try again on the next round.
        }
        lock.lock();
        // Wakes early for new mail or a stop. Otherwise the 30-second limit starts another round,
        // which gives failed mail and storage trouble their retry.
        _cv.wait_for(lock, std::chrono::seconds(30), [&] { return _stop || _wake; });
        _wake = false;
    }
}

}  // namespace service
