#pragma once
// Sends the outbox through an SMTP relay (libcurl) on a thread of its own. Without a relay, mail
// goes to the mailbox file when one is set (an mbox the local user reads, owner-only: it holds
// temporary passwords), and otherwise stays queued in the outbox for an operator.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "service/ServiceConfig.h"
#include "service/Storage.h"

namespace service {

class Mailer {
public:
    Mailer(const ServiceConfig& config, Storage& storage);
    ~Mailer();
    bool Enabled() const { return Relayed() || !_config.Mailbox.empty(); }
    bool Relayed() const { return !_config.SmtpUrl.empty(); }
    // Wakes the sender after a mail was queued, and counts it.
    void Notify();
    // Queues a mail and wakes the sender. A sensitive body is stored only sealed with a key
    // that lives in this process alone, and opens only until `secretExpires`: no secret it
    // carries is readable at rest, nor after the secret itself has lapsed.
    void Queue(MailRow mail, std::int64_t now, std::int64_t secretExpires);

    std::string Seal(std::string_view body, std::int64_t expires) const;
    // This process's name on the mail it alone can send (the sealed ones).
    const std::string& Sender() const { return _sender; }
    // The body, or nothing when it was sealed by another process, altered or has lapsed.
    std::optional<std::string> Open(std::string_view sealed, std::int64_t now) const;

    // Mails this process queued, sent and failed to send since it started, for the metrics.
    struct Counts {
        std::uint64_t Queued = 0, Sent = 0, Failed = 0;
    };
    Counts Figures() const { return {_queued.load(), _sent.load(), _failed.load()}; }

    // The message text as sent: headers and body with CRLF line ends, header fields one line each.
    static std::string Compose(const MailRow& mail, const std::string& from,
                               const std::string& messageId, std::int64_t now);
    // Appends one composed message to the mbox file `mailbox` (made owner-only, with its folder;
    // anything there that is not a plain file of ours is refused).
    static bool AppendToMailbox(const std::filesystem::path& mailbox, const std::string& message,
                                std::int64_t now, std::string& error);

private:
    void Loop();
    bool SendOne(const MailRow& mail, std::string& error);
    bool Deliver(const MailRow& mail, std::string& error);
    std::string MessageId() const;

    const ServiceConfig& _config;
    Storage& _storage;
    std::string _key;
    std::string _sender;
    std::mutex _m;
    std::condition_variable _cv;
    bool _stop = false;
    bool _wake = false;
    std::atomic<std::uint64_t> _queued{0}, _sent{0}, _failed{0};
    std::thread _thread;
};

}  // namespace service
