/*
 * Reads the TOML settings into a ServiceConfig and prints the reference of the same settings. One
 * table pairs the description of each key with a function that checks a TOML value and stores it,
 * so a key can't be accepted without being documented. The parsed tree is walked key by key, each
 * value going to the function of its full dotted name, and the first problem ends the walk with an
 * exception. DataDir must be set beforehand, because relative paths are joined to it while the
 * values are stored. The environment variables and flags in the table are text for the reference;
 * nothing here reads them.
 */
#include "service/ServiceConfig.h"

#include <toml++/toml.h>

#include <limits>
#include <stdexcept>

namespace service {
namespace {

// Where a value sits, for an error: "FILE:LINE".
std::string Where(const std::filesystem::path& file, const toml::node& node) {
    // toml++ counts lines from 1 and uses 0 for an unknown place, in which case the file name
    // stands alone: "service.toml:12" or just "service.toml".
    const auto& at = node.source().begin;
    return file.string() + (at.line ? ":" + std::to_string(at.line) : std::string());
}

// Each setter relies on this not returning: it reads its optional value right after the check,
// with no else. The parts join into a line such as "service.toml:12: port is 70000, not 0 to
// 65535", so `why` has to read on from the key.
[[noreturn]] void Fail(const std::filesystem::path& file, const toml::node& node,
                       const std::string& key, const std::string& why) {
    throw std::runtime_error(Where(file, node) + ": " + key + " " + why);
}

using Setter = std::function<void(ServiceConfig&, const toml::node&, const std::filesystem::path&,
                                  const std::string& key)>;

Setter Text(std::string ServiceConfig::*member) {
    // The member pointer is captured by value, since the setter outlives this call and stays in
    // the table.
    return [member](ServiceConfig& c, const toml::node& n, const std::filesystem::path& f,
                    const std::string& key) {
        // value_exact does not convert, so bind = 5 is refused rather than turned into "5". An
        // empty text is accepted.
        auto v = n.value_exact<std::string>();
        if (!v) Fail(f, n, key, "must be a text in quotes");
        c.*member = *v;
    };
}

// A whole number from `lowest` to `highest`, given to `apply`.
Setter Whole(std::int64_t lowest, std::int64_t highest,
             std::function<void(ServiceConfig&, std::int64_t)> apply) {
    // Copies the bounds and `apply` into the setter. Both bounds are allowed values: with 0 to
    // 65535, 65535 passes and 65536 fails.
    return [=](ServiceConfig& c, const toml::node& n, const std::filesystem::path& f,
               const std::string& key) {
        // A float is refused even when it is whole, so 64.0 is not taken for 64.
        auto v = n.value_exact<std::int64_t>();
        if (!v) Fail(f, n, key, "must be a whole number");
        if (*v < lowest || *v > highest)
            Fail(f, n, key,
                 "is " + std::to_string(*v) + ", not " + std::to_string(lowest) + " to " +
                     std::to_string(highest));
        // Must come after the range test, as the `apply` functions cast to narrower types without
        // looking again.
        apply(c, *v);
    };
}

// The cast to T is unchecked, so the bounds given here must fit T. A limit kept in an int
// therefore stops at INT_MAX64 or below.
template <class T>
Setter WholeInto(T ServiceConfig::*member, std::int64_t lowest, std::int64_t highest) {
    return Whole(lowest, highest, [member](ServiceConfig& c, std::int64_t v) { c.*member = T(v); });
}

// A number of seconds (whole or not) of the hash pool's settings.
Setter PoolSeconds(double lowest, double HashPoolSettings::*member) {
    // Unlike Whole, this takes both TOML number types, and its upper bound is the same for each
    // setting that uses it.
    return [=](ServiceConfig& c, const toml::node& n, const std::filesystem::path& f,
               const std::string& key) {
        std::optional<double> v = n.value_exact<double>();
        // An exact read as double finds nothing in an integer node, so queue_seconds = 10 gets its
        // value from this second try, while 2.5 already had one.
        if (!v)
            if (auto w = n.value_exact<std::int64_t>()) v = double(*w);
        if (!v) Fail(f, n, key, "must be a number");
        // TOML allows nan and inf. Every comparison with nan is false, so the negated test refuses
        // it where *v < lowest would let it through; inf fails the upper bound. The lowest value
        // itself passes, so an idle time of 0 is accepted, but a queue time of 0 is below its
        // 0.001.
        if (!(*v >= lowest) || *v > 1e6) Fail(f, n, key, "is out of range");
        c.HashPool.*member = *v;
    };
}

// In seconds, 86400. The longest windows, 365 * DAY, are 31536000 and still fit a 32-bit int.
constexpr std::int64_t DAY = 24 * 3600;
// The largest int, held in 64 bits so that Whole compares the file's number before it is narrowed.
constexpr std::int64_t INT_MAX64 = std::numeric_limits<int>::max();

// `info` is filled by position, in the order key, environment, flag, default, unit, meaning.
// Swapping two of these still compiles, as they are all strings.
struct Setting {
    SettingInfo info;
    Setter set;
};

// To add a setting, add an entry here and a member with its initial value in ServiceConfig. The
// default in an entry is only text for the reader: a key missing from the file keeps whatever the
// config already held, so the two have to be changed together.
const std::vector<Setting>& Table() {
    using C = ServiceConfig;
    // Built on the first call and kept until the program ends, so references and pointers to its
    // entries stay valid.
    static const std::vector<Setting> table = {
        {{"database", "VANTOR_DATABASE_URL", "--database", "(none: SQLite in the data folder)",
          "URL",
          "PostgreSQL database to share with other service processes, "
          "postgresql://USER@HOST/NAME; the environment keeps a password off the command line"},
         Text(&C::Database)},
        {{"bind", "", "--bind", "127.0.0.1", "address",
          "Address the players' HTTPS port listens on"},
         Text(&C::Bind)},
        {{"port", "", "--port", "0", "port", "The players' HTTPS port; 0 picks a free one"},
         WholeInto(&C::Port, 0, 65535)},
        {{"cert", "", "--cert", "(none: made on first start)", "file",
          "Server certificate chain (PEM); reloaded on SIGHUP"},
         Text(&C::CertFile)},
        {{"key", "", "--key", "(none)", "file", "Private key of cert (PEM); reloaded on SIGHUP"},
         Text(&C::KeyFile)},
        {{"accepted_versions", "", "", "[\"0.9.42\"]", "list of texts",
          "Client versions allowed to log in"},
         [](ServiceConfig& c, const toml::node& n, const std::filesystem::path& f,
            const std::string& key) {
             // as_array gives null for any other type, so a single text without brackets is
             // refused.
             auto* arr = n.as_array();
             if (!arr) Fail(f, n, key, "must be a list of texts");
             // The file's list replaces the built-in one instead of adding to it: ["1.0", "1.1"]
             // leaves exactly those two, and an empty list leaves none.
             c.AcceptedVersions.clear();
             for (auto& e : *arr) {
                 auto s = e.value_exact<std::string>();
                 // Passes the element rather than the list, so in a list spread over several lines
                 // the error names the line of the bad entry.
                 if (!s) Fail(f, e, key, "must be a list of texts");
                 c.AcceptedVersions.push_back(*s);
             }
         }},
        {{"threads", "", "", "64", "threads",
          "Threads answering requests (at least 4); an open connection holds none"},
         WholeInto(&C::Threads, 1, 4096)},
        {{"connections.per_address", "", "", "64", "connections",
          "Connections one client address may hold open"},
         Whole(1, INT_MAX64, [](C& c, std::int64_t v) { c.Http.PerAddressConnections = int(v); })},
        {{"connections.max", "", "", "4000", "connections", "Connections held open in all"},
         Whole(1, INT_MAX64, [](C& c, std::int64_t v) { c.Http.MaxConnections = int(v); })},
        {{"connections.header_seconds", "", "", "10", "seconds",
          "From a connection's start (or a request's first byte) to the end of its header"},
         Whole(1, DAY, [](C& c, std::int64_t v) { c.Http.HeaderSeconds = int(v); })},
        {{"connections.idle_seconds", "", "", "5", "seconds",
          "How long a kept-alive connection waits for its next request"},
         Whole(1, DAY, [](C& c, std::int64_t v) { c.Http.IdleSeconds = int(v); })},
        {{"connections.transfer_seconds", "", "", "10", "seconds",
          "A body or answer making no progress this long ends the connection"},
         Whole(1, DAY, [](C& c, std::int64_t v) { c.Http.TransferSeconds = int(v); })},
        {{"connections.max_header_bytes", "", "", "32768", "bytes",
          "Request line and header fields together; 431 beyond"},
         Whole(1024, 16 << 20,
               [](C& c, std::int64_t v) { c.Http.MaxHeaderBytes = std::size_t(v); })},
        {{"connections.max_header_fields", "", "", "100", "fields",
          "Header fields of one request; 431 beyond"},
         Whole(1, 100000, [](C& c, std::int64_t v) { c.Http.MaxHeaderCount = std::size_t(v); })},
        {{"mail.feedback_address", "", "--feedback-address", "feedback@localhost", "address",
          "Where \"SendMail\" messages go (the sender's address as reply-to)"},
         Text(&C::FeedbackAddress)},
        {{"mail.from", "", "", "vantor-service@localhost", "address",
          "Sender of the service's mail"},
         Text(&C::MailFrom)},
        {{"mail.smtp_url", "", "--smtp-url", "(none: mail stays in the outbox)", "URL",
          "SMTP relay, e.g. smtps://smtp.example.org:465"},
         Text(&C::SmtpUrl)},
        {{"mail.smtp_user", "", "", "(none)", "name", "Login at the relay"}, Text(&C::SmtpUser)},
        {{"mail.mailbox", "", "--mailbox", "(none: mail stays in the outbox)", "file",
          "Without a relay, the mbox file mail goes to (owner-only; relative: under the data "
          "folder)"},
         [](C& c, const toml::node& n, const std::filesystem::path& f, const std::string& key) {
             auto v = n.value_exact<std::string>();
             if (!v) Fail(f, n, key, "must be a text in quotes");
             std::filesystem::path p(*v);
             // With DataDir "/srv/data", "out/mbox" becomes "/srv/data/out/mbox", while
             // "/var/mbox" is kept as it is. The result does not depend on the folder the program
             // was started from, unless DataDir itself is relative.
             c.Mailbox = p.is_absolute() ? p : c.DataDir / p;
         }},
        {{"mail.smtp_password", "", "", "(none)", "text",
          "Password at the relay (keep service.toml readable by the service alone)"},
         Text(&C::SmtpPassword)},
        {{"limits.send_mail_per_address", "", "", "5", "mails",
          "\"SendMail\" messages per client address in the window below"},
         WholeInto(&C::SendMailLimit, 0, INT_MAX64)},
        {{"limits.send_mail_window_seconds", "", "", "600", "seconds", "Window of the limit above"},
         WholeInto(&C::SendMailWindowSeconds, 1, 365 * DAY)},
        {{"limits.zorbit_points_per_player", "", "", "120", "points",
          "\"InsertZorbitPoint\" calls per player in the window below"},
         WholeInto(&C::ZorbitPointLimit, 0, INT_MAX64)},
        {{"limits.zorbit_points_window_seconds", "", "", "60", "seconds",
          "Window of the limit above"},
         WholeInto(&C::ZorbitPointWindowSeconds, 1, 365 * DAY)},
        {{"limits.reset_mail_per_account", "", "", "3", "mails",
          "Password-reset mails per account in the window below"},
         WholeInto(&C::ResetMailLimit, 0, INT_MAX64)},
        {{"limits.reset_mail_window_seconds", "", "", "3600", "seconds",
          "Window of the limit above"},
         WholeInto(&C::ResetMailWindowSeconds, 1, 365 * DAY)},
        {{"limits.failed_logins_per_name", "", "", "10", "logins",
          "Failed logins per player name in the window below before it is locked"},
         WholeInto(&C::FailedLoginLimit, 1, INT_MAX64)},
        {{"limits.failed_login_window_seconds", "", "", "900", "seconds",
          "Window of the limit above"},
         WholeInto(&C::FailedLoginWindowSeconds, 1, 365 * DAY)},
        {{"limits.live_session_seconds", "", "", "900", "seconds",
          "\"InsertZorbitPoint\" needs a session used within this long"},
         WholeInto(&C::LiveSessionSeconds, 1, 365 * DAY)},
        {{"limits.temp_password_seconds", "", "", "86400", "seconds",
          "How long a mailed temporary password works"},
         WholeInto(&C::TempPasswordLifetimeSeconds, 60, 365 * DAY)},
        {{"argon2.memory_kib", "", "", "19456", "KiB", "Working memory of one password hash"},
         Whole(8, 4 << 20, [](C& c, std::int64_t v) { c.Argon2.MemoryKiB = std::uint32_t(v); })},
        {{"argon2.iterations", "", "", "2", "passes", "Passes of one password hash"},
         Whole(1, 64, [](C& c, std::int64_t v) { c.Argon2.Iterations = std::uint32_t(v); })},
        {{"argon2.parallelism", "", "", "1", "lanes", "Lanes (and threads) of one password hash"},
         Whole(1, 64, [](C& c, std::int64_t v) { c.Argon2.Parallelism = std::uint32_t(v); })},
        {{"argon2.workers", "", "", "0", "workers",
          "Password hashes run at once, each holding memory_kib; 0: one per usable core"},
         Whole(0, 1024, [](C& c, std::int64_t v) { c.HashPool.Workers = int(v); })},
        {{"argon2.queue_seconds", "", "", "10", "seconds",
          "A login waiting longer than this for a free worker gets 503"},
         PoolSeconds(0.001, &HashPoolSettings::QueueSeconds)},
        {{"argon2.idle_seconds", "", "", "2", "seconds",
          "A worker idle this long ends and gives its memory back"},
         PoolSeconds(0, &HashPoolSettings::IdleSeconds)},
        {{"metrics.bind", "", "--metrics-bind", "127.0.0.1", "address",
          "Address of the plain-HTTP metrics listener (GET /metrics); keep it private"},
         Text(&C::MetricsBind)},
        {{"metrics.port", "", "--metrics-port", "-1", "port",
          "Port of the metrics listener; -1: none, 0: a free one"},
         WholeInto(&C::MetricsPort, -1, 65535)},
        {{"metrics.on_service_port", "", "", "false", "true/false",
          "Also answer GET /metrics on the players' HTTPS port"},
         [](ServiceConfig& c, const toml::node& n, const std::filesystem::path& f,
            const std::string& key) {
             // Takes the bare words true and false; 1 or "true" in quotes is refused.
             auto v = n.value_exact<bool>();
             if (!v) Fail(f, n, key, "must be true or false");
             c.MetricsOnServicePort = *v;
         }},
        {{"log.format", "VANTOR_LOG_FORMAT", "--log-format", "text", "text/json/journal",
          "Log lines as text, one JSON object a line, or to systemd's journal with fields"},
         [](ServiceConfig& c, const toml::node& n, const std::filesystem::path& f,
            const std::string& key) {
             auto v = n.value_exact<std::string>();
             // The test for a value comes first, because the comparisons read it. They are exact,
             // so "JSON" is refused.
             if (!v || (*v != "text" && *v != "json" && *v != "journal"))
                 Fail(f, n, key, "must be \"text\", \"json\" or \"journal\"");
             c.LogFormat = *v;
         }},
        {{"web.folder", "", "--web-folder",
          "(share/vantor/web beside the program, when the web build is there)", "folder",
          "The browser build's files, served at /play/ (relative: under the data folder)"},
         [](C& c, const toml::node& n, const std::filesystem::path& f, const std::string& key) {
             auto v = n.value_exact<std::string>();
             // Joining an empty text to DataDir would give the data folder itself as the folder to
             // serve, so it is refused together with values that are not text.
             if (!v || v->empty()) Fail(f, n, key, "must be a folder's name in quotes");
             std::filesystem::path p(*v);
             c.WebFolder = p.is_absolute() ? p : c.DataDir / p;
         }},
    };
    return table;
}

// Applies every key under `table` (named `prefix`), failing on any the reference lacks.
void ApplyTable(ServiceConfig& c, const toml::table& table, const std::string& prefix,
                const std::filesystem::path& file) {
    // toml++ keeps a table's keys sorted, not in file order, so no setter may depend on another
    // having run. With several mistakes in a file, the one reported is the first in that order.
    for (const auto& [name, node] : table) {
        // For max = 10 under [connections], the outer call has the key "connections" and goes one
        // level down with the prefix "connections."; there the key becomes "connections.max",
        // which matches its entry and sets Http.MaxConnections to 10.
        std::string key = prefix + std::string(name.str());
        if (const auto* inner = node.as_table()) {
            bool known = false;
            // A table is known when some setting's key starts with its name and a dot. The dot
            // matters: [lo] must not pass because of "log.format", and [port] fails because port
            // is a value, not a table.
            for (const auto& s : Table())
                if (s.info.Key.rfind(key + ".", 0) == 0) known = true;
            // A non-empty prefix means this is already inside a table, so settings go one level
            // deep at most. A key with two dots would need this test changed.
            if (!known || !prefix.empty())
                throw std::runtime_error(Where(file, node) + ": unknown setting [" + key + "]");
            ApplyTable(c, *inner, key + ".", file);
            // A table has no setter of its own; its values were handled by the call above.
            continue;
        }
        // Keys in Table() must be unique, as the search runs to the end and a later duplicate
        // would win. A plain value under a table's name, such as limits = 5, matches no entry and
        // is reported as unknown.
        const Setting* found = nullptr;
        for (const auto& s : Table())
            if (s.info.Key == key) found = &s;
        if (!found) {
            // Position of the key itself, which a value's node may lack.
            const auto& at = name.source().begin;
            throw std::runtime_error(file.string() +
                                     (at.line ? ":" + std::to_string(at.line) : "") +
                                     ": unknown setting " + key +
                                     " (vantor-service --help-settings "
                                     "lists them)");
        }
        // Type and range are checked inside the setter, which throws before it stores a refused
        // value.
        found->set(c, node, file, key);
    }
}

}  // namespace

// The whole file is parsed before anything is stored, so a syntax error leaves `c` unchanged. A
// bad key or value is found during the walk, when earlier settings may already be in `c`, so after
// an exception the config should not be used.
void ApplyServiceToml(ServiceConfig& c, const std::filesystem::path& file) {
    std::error_code ec;
    // The file is optional: without it the config stays as it was. The error_code form reports a
    // failed lookup as false instead of throwing.
    if (!std::filesystem::exists(file, ec)) return;
    toml::table t;
    try {
        t = toml::parse_file(file.string());
    } catch (const toml::parse_error& e) {
        // A parse error carries its own position, as there is no node to hand to Where. It is
        // rethrown as runtime_error so callers have one type to catch for every problem with the
        // file.
        const auto& at = e.source().begin;
        throw std::runtime_error("can't read " + file.string() +
                                 (at.line ? ":" + std::to_string(at.line) : std::string()) + ": " +
                                 std::string(e.description()));
    }
    ApplyTable(c, t, "", file);
}

const std::vector<SettingInfo>& ServiceSettings() {
    // Copies the descriptions out once, in table order, leaving the setters private to this code.
    // Later calls return the same vector.
    static const std::vector<SettingInfo> infos = [] {
        std::vector<SettingInfo> v;
        for (const auto& s : Table()) v.push_back(s.info);
        return v;
    }();
    return infos;
}

// One row for each setting, in table order. The port row reads "| `port` | - | --port | 0 | port |
// The players' HTTPS port; 0 picks a free one |". Texts are not escaped, so a vertical bar in a
// description would split its cell.
std::string SettingsReference() {
    std::string out =
        "Settings of DATA_DIR/service.toml: a key \"a.b\" is the key b in the table [a]. A flag "
        "or\n"
        "an environment variable, where a setting has one, wins over the file; an unknown key or\n"
        "a value of the wrong type stops the service with the file and line.\n\n"
        "| Key | Environment | Flag | Default | Unit | Meaning |\n"
        "|---|---|---|---|---|---|\n";
    // Used for the two columns that may be empty, so that a missing variable or flag shows as a
    // dash. The other texts go in as they are and should not be left empty.
    auto cell = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
    for (const auto& s : ServiceSettings())
        out += "| `" + s.Key + "` | " + cell(s.Env) + " | " + cell(s.Flag) + " | " + s.Default +
               " | " + s.Unit + " | " + s.Meaning + " |\n";
    return out;
}

}  // namespace service
