/*
 * Sends the engine's log lines and one line per web request out in the form now in force.
 * UseLogFormat stores that form in g_format and either turns the engine's console on or puts a
 * sink in its place, which makes journal entries or JSON lines of the engine's entries. LogRequest
 * reads the same g_format, but passes text through the engine log and writes the two structured
 * forms itself, so that status, time and id stay separate fields.
 */
#include "service/ServiceLog.h"

#include <systemd/sd-journal.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "engine/core/Log.h"

namespace service {
namespace {

// Atomic, since a thread may be logging while UseLogFormat changes it.
std::atomic<LogFormat> g_format{LogFormat::Text};

// "2026-01-31T12:34:56.789Z"
std::string UtcNow() {
    auto now = std::chrono::system_clock::now();
    // One count of milliseconds gives both parts, so they can't disagree: 1500 ms is second 1 and
    // .500.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    std::time_t secs = std::time_t(ms.count() / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  int(ms.count() % 1000));
    return buf;
}

std::string Fixed2(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The journal takes syslog's numbers, where lower is graver: 3 error, 4 warning, 6 information.
// Levels other than the two named go out as 6.
int Priority(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Error:
            return 3;
        case engine::LogLevel::Warning:
            return 4;
        default:
            return 6;
    }
}

std::mutex g_writeMutex;

void WriteJson(const std::string& line) {
    // The whole line is written and flushed under the lock, so lines from several threads don't
    // mix.
    std::lock_guard lock(g_writeMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Takes the engine's lines in place of its console.
class StructuredSink : public engine::LogSink {
public:
    void Write(const engine::LogEntry& e) override {
        if (e.level < engine::Log::Threshold()) return;
        if (g_format == LogFormat::Journal) {
            // The text is an argument of %s, since a percent sign in a message would otherwise be
            // read as a format. The null pointer ends the list of fields.
            sd_journal_send("MESSAGE=%s", e.text.c_str(), "PRIORITY=%d", Priority(e.level),
                            "SYSLOG_IDENTIFIER=vantor-service", nullptr);
            return;
        }
        WriteJson("{\"time\":\"" + UtcNow() + "\",\"level\":\"" + engine::Log::LevelName(e.level) +
                  "\",\"message\":\"" + JsonEscaped(e.text) + "\"}\n");
    }
};

}  // namespace

std::optional<LogFormat> ParseLogFormat(std::string_view name) {
    if (name == "text") return LogFormat::Text;
    if (name == "json") return LogFormat::Json;
    if (name == "journal") return LogFormat::Journal;
    return std::nullopt;
}

void UseLogFormat(LogFormat format) {
    // Static, because the engine log holds this address after the call returns.
    static StructuredSink sink;
    // Keeps a second call with a structured form from adding the sink again; going from json to
    // journal just changes g_format.
    static bool added = false;
    // With no journal to take them, the lines would be lost: text on standard error instead.
    std::error_code ec;
    // With ec given, a path that can't be examined counts as absent and nothing is thrown.
    bool noJournal =
        format == LogFormat::Journal && !std::filesystem::exists("/run/systemd/journal/socket", ec);
    if (noJournal) format = LogFormat::Text;
    g_format = format;
    bool structured = format != LogFormat::Text;
    engine::Log::SetConsole(!structured);
    if (structured && !added) engine::Log::AddSink(&sink);
    if (!structured && added) engine::Log::RemoveSink(&sink);
    added = structured;
    // Comes last, when the console is on again to show it.
    if (noJournal) engine::Log::Warning("no systemd journal here: logging as text");
}

LogFormat CurrentLogFormat() {
    return g_format;
}

std::string JsonEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // As a signed char, a byte from 0x80 up would be negative and pass for a control
        // character. Unsigned, the bytes of UTF-8 text go through unchanged.
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

namespace {

// The request line added to `line`, built by hand, without printf's format parser on every
// request.
template <class Text>
void AppendRequestLine(Text& line, std::string_view function, int status, double ms,
                       std::string_view id) {
    line.append("request ");
    line.append(function);
    line.push_back(' ');
    char buf[32];
    line.append(
        std::string_view(buf, std::size_t(std::to_chars(buf, buf + sizeof buf, status).ptr - buf)));
    line.push_back(' ');
    // Writes 1.234 as 1.23. A number too long for the 32 bytes, such as 1e40, gives an error and
    // shows as a question mark.
    auto [end, failed] = std::to_chars(buf, buf + sizeof buf, ms, std::chars_format::fixed, 2);
    if (failed == std::errc())
        line.append(std::string_view(buf, std::size_t(end - buf)));
    else
        line.push_back('?');
    line.append(" ms id=");
    line.append(id);
}

}  // namespace

std::string RequestLine(std::string_view function, int status, double ms, std::string_view id) {
    std::string line;
    line.reserve(64);
    AppendRequestLine(line, function, status, ms, id);
    return line;
}

void LogRequest(std::string_view function, int status, double ms, std::string_view id) {
    switch (g_format.load()) {
        case LogFormat::Text: {
            // On the stack, as the log builds its line: no heap block per request.
            engine::LogText line;
            AppendRequestLine(line, function, status, ms, id);
            engine::Log::Info(line.view());
            return;
        }
        case LogFormat::Journal: {
            std::string message = RequestLine(function, status, ms, id);
            // A view need not end in a null, which %s relies on, so both are copied.
            std::string f(function), i(id);
            sd_journal_send("MESSAGE=%s", message.c_str(), "PRIORITY=6",
                            "SYSLOG_IDENTIFIER=vantor-service", "VANTOR_FUNCTION=%s", f.c_str(),
                            "VANTOR_STATUS=%d", status, "VANTOR_DURATION_MS=%s", Fixed2(ms).c_str(),
                            "VANTOR_REQUEST_ID=%s", i.c_str(), nullptr);
            return;
        }
        case LogFormat::Json:
            // WriteJson goes round the engine log, so its threshold is applied here.
            if (engine::Log::Threshold() > engine::LogLevel::Info) return;
            WriteJson("{\"time\":\"" + UtcNow() +
                      "\",\"level\":\"info\",\"message\":\"request\",\"function\":\"" +
                      JsonEscaped(function) + "\",\"status\":" + std::to_string(status) +
                      ",\"duration_ms\":" + Fixed2(ms) + ",\"request_id\":\"" + JsonEscaped(id) +
                      "\"}\n");
            return;
    }
}

}  // namespace service
