/*
 * Counts answered requests as they happen and turns the totals, with a sample taken by the caller,
 * into the text a Prometheus scrape reads. Serving threads find or create a slot for their
 * function, then bump its atomic counters. Rendering walks the same slots without a lock, so a
 * scrape does not hold up requests, but figures from one scrape may be a few requests apart. Slots
 * are added and not removed, which keeps references to them valid for the life of the object.
 */
#include "service/Metrics.h"

#include <cstdio>

namespace service {
namespace {

// Nine significant digits without trailing zeros, so a bucket bound of 0.0025 prints as 0.0025 and
// 10 as 10.
std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// Must come once per metric name, ahead of its samples. The help text is written unescaped, so it
// has to stay on one line.
void Head(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// Labels are copied in as given: the caller supplies the quotes, and values must need no escaping.
void Line(std::string& out, const std::string& name, const std::string& labels, double value) {
    out += name;
    if (!labels.empty()) out += "{" + labels + "}";
    out += ' ';
    out += Number(value);
    out += '\n';
}

void Single(std::string& out, const char* name, const char* type, const char* help, double value) {
    Head(out, name, type, help);
    Line(out, name, "", value);
}

}  // namespace

Metrics::PerFunction& Metrics::Slot(std::string_view function) {
    int used = _used.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i)
        if (_functions[std::size_t(i)]->name == function) return *_functions[std::size_t(i)];
    // Another thread may have added the same name since the scan above, so the search is repeated
    // under the lock; without that, one function could get two slots.
    std::lock_guard lock(_adding);
    used = _used.load(std::memory_order_relaxed);
    for (int i = 0; i < used; ++i)
        if (_functions[std::size_t(i)]->name == function) return *_functions[std::size_t(i)];
    // The last slot takes whatever does not fit; the callers name known functions only.
    if (used == MAX_FUNCTIONS) return *_functions[MAX_FUNCTIONS - 1];
    auto fresh = std::make_unique<PerFunction>();
    // With 47 slots in use, the next new name creates the 48th as "other". Its own name is not
    // kept, so later calls for it miss both scans and end at the full check above.
    fresh->name = used == MAX_FUNCTIONS - 1 ? std::string("other") : std::string(function);
    _functions[std::size_t(used)] = std::move(fresh);
    // Published last: a reader that sees the new count through its acquire load also sees the
    // finished slot and its name.
    _used.store(used + 1, std::memory_order_release);
    return *_functions[std::size_t(used)];
}

void Metrics::Request(std::string_view function, int status, double seconds) {
    auto& f = Slot(function);
    // The status indexes an array, so anything outside 0 to 599 is counted under 0.
    if (status < 0 || status >= MAX_STATUS) status = 0;
    f.byStatus[std::size_t(status)].fetch_add(1, std::memory_order_relaxed);
    // Bounds are inclusive: 0.003 s passes 0.001 and 0.0025 and stops at index 2 (0.005), as does
    // exactly 0.005. Above 10 s the index reaches the extra last bucket.
    std::size_t b = 0;
    while (b < BUCKETS.size() && seconds > BUCKETS[b]) ++b;
    f.buckets[b].fetch_add(1, std::memory_order_relaxed);
    // Kept as whole microseconds, fractions dropped, so the sum is a plain integer add. Expects a
    // duration that is not negative.
    f.micros.fetch_add(std::uint64_t(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::Render(const MetricsSample& s) const {
    std::string out;
    out.reserve(16384);
    // Read once, so both families below cover the same functions even if one is added meanwhile.
    int used = _used.load(std::memory_order_acquire);

    Head(out, "vantor_requests_total", "counter", "Requests answered, by web function and status.");
    for (int i = 0; i < used; ++i) {
        const auto& f = *_functions[std::size_t(i)];
        // Statuses not yet seen are skipped, sparing up to 600 lines per function.
        for (int st = 0; st < MAX_STATUS; ++st)
            if (auto n = f.byStatus[std::size_t(st)].load(std::memory_order_relaxed))
                Line(out, "vantor_requests_total",
                     "function=\"" + f.name + "\",status=\"" + std::to_string(st) + "\"",
                     double(n));
    }
    Head(out, "vantor_request_duration_seconds", "histogram",
         "Time to make an answer, by web function.");
    for (int i = 0; i < used; ++i) {
        const auto& f = *_functions[std::size_t(i)];
        std::uint64_t cumulative = 0;
        std::string fn = "function=\"" + f.name + "\"";
        for (std::size_t b = 0; b <= BUCKETS.size(); ++b) {
            // Each request was counted in one bucket only, while the format wants running totals:
            // counts of 3, 2, 1 come out as 3, 5, 6.
            cumulative += f.buckets[b].load(std::memory_order_relaxed);
            std::string le = b < BUCKETS.size() ? Number(BUCKETS[b]) : std::string("+Inf");
            Line(out, "vantor_request_duration_seconds_bucket", fn + ",le=\"" + le + "\"",
                 double(cumulative));
        }
        Line(out, "vantor_request_duration_seconds_sum", fn,
             double(f.micros.load(std::memory_order_relaxed)) / 1e6);
        // Taken from the running total rather than a counter of its own, so it equals the +Inf
        // bucket even while requests are being counted.
        Line(out, "vantor_request_duration_seconds_count", fn, double(cumulative));
    }

    Single(out, "vantor_connections_open", "gauge", "Connections held open now.", s.Http.Open);
    Single(out, "vantor_connections_accepted_total", "counter", "Connections admitted.",
           double(s.Http.Accepted));
    Head(out, "vantor_connections_refused_total", "counter",
         "Connections refused at the door, by reason.");
    Line(out, "vantor_connections_refused_total", "reason=\"max_connections\"",
         double(s.Http.RefusedFull));
    Line(out, "vantor_connections_refused_total", "reason=\"per_address\"",
         double(s.Http.RefusedPerAddress));
    Head(out, "vantor_limits_hit_total", "counter", "Requests refused for a limit, by limit.");
    Line(out, "vantor_limits_hit_total", "limit=\"header_bytes\"", double(s.Http.HeaderTooLarge));
    Line(out, "vantor_limits_hit_total", "limit=\"header_fields\"", double(s.Http.TooManyFields));
    Line(out, "vantor_limits_hit_total", "limit=\"body_bytes\"", double(s.Http.BodyTooLarge));
    Single(out, "vantor_malformed_requests_total", "counter",
           "Requests that could not be read (400).", double(s.Http.Malformed));

    // Without a pool these metrics are absent, not zero.
    if (s.HasPool) {
        Single(out, "vantor_storage_pool_size", "gauge", "Database connections the pool may open.",
               s.PoolSize);
        Single(out, "vantor_storage_pool_in_use", "gauge", "Database connections lent out now.",
               s.PoolInUse);
        Single(out, "vantor_storage_pool_waits_total", "counter",
               "Calls that waited for a free database connection.", double(s.PoolWaits));
    }

    Single(out, "vantor_password_hash_workers", "gauge", "Password hashes that may run at once.",
           s.Hashes.Workers);
    Single(out, "vantor_password_hash_workers_running", "gauge",
           "Hash workers alive now, each holding its working memory.", s.Hashes.Running);
    Single(out, "vantor_password_hash_queue_length", "gauge",
           "Password hashes waiting for a worker now.", s.Hashes.Queued);
    Single(out, "vantor_password_hashes_total", "counter", "Password hashes made or checked.",
           double(s.Hashes.Hashes));
    // The pool adds a wait only once a worker has started the hash, so those that timed out are
    // not in this sum.
    Single(out, "vantor_password_hash_wait_seconds_total", "counter",
           "Time hashes spent waiting for a worker, summed.", s.Hashes.WaitSeconds);
    Single(out, "vantor_password_hash_timeouts_total", "counter",
           "Hashes given up after waiting too long (answered 503).", double(s.Hashes.TimedOut));

    Single(out, "vantor_mails_queued_total", "counter", "Mails put in the outbox.",
           double(s.MailsQueued));
    Single(out, "vantor_mails_sent_total", "counter", "Mails the relay took.", double(s.MailsSent));
    Single(out, "vantor_mails_failed_total", "counter", "Attempts to send a mail that failed.",
           double(s.MailsFailed));
    Single(out, "vantor_database_errors_total", "counter",
           "Requests that failed on a storage or other internal error.",
           double(_databaseErrors.load(std::memory_order_relaxed)));
    return out;
}

}  // namespace service
