#pragma once
// The engine log: information, warning and error lines; sinks let tests capture them.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogEntry& entry) = 0;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    // Safe from any thread; sinks are written to one line at a time.
    static void Write(LogLevel level, std::string_view text);

    static void AddSink(LogSink* sink);
    static void RemoveSink(LogSink* sink);
    // The console sink (stderr) is on by default; VANTOR_LOG_QUIET=1 turns it off.
    static void SetConsole(bool on);
    // The lowest level the console shows (VANTOR_LOG_LEVEL, else info). Sinks see every line.
    static void SetThreshold(LogLevel lowest);
    static LogLevel Threshold();
    // Console lines start with the UTC time to the millisecond (a long-running service's log).
    static void SetTimestamps(bool on);
    // On: console lines below error wait in a buffer of the calling thread's own, and a writer
    // thread writes every buffer's lines each moment in one go, in time order when lines carry
    // it, so that threads logging at a high rate (a server's line per request) share no lock
    // and no write. Errors are written at once, after the lines waiting before them. Off (and
    // at exit): what waits is written first. A process killed outright loses the last moment's
    // lines.
    static void SetBatchedConsole(bool on);

    // "info", "warning" or "error", as the level is named on the console and in VANTOR_LOG_LEVEL.
    static const char* LevelName(LogLevel level);
    static std::optional<LogLevel> ParseLevel(std::string_view name);
    // The console form of a line: "[level] text", the tag left out when the text already starts
    // with the level's word ("ERROR! ..."), after a timestamp when `timestamp` is not empty.
    static std::string ConsoleLine(const LogEntry& entry, std::string_view timestamp = {});
};

// Text built in place, on the stack while it is short: a server logs a line per request, and a
// heap block for each would be most of the line's cost.
class LogText {
public:
    LogText() = default;
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;
    void append(std::string_view s) {
        if (_large.empty() && _size + s.size() <= sizeof _small) {
            s.copy(_small + _size, s.size());
            _size += s.size();
            return;
        }
        if (_large.empty()) _large.assign(_small, _size);
        _large.append(s);
    }
    void push_back(char c) { append(std::string_view(&c, 1)); }
    std::string_view view() const {
        return _large.empty() ? std::string_view(_small, _size) : std::string_view(_large);
    }

private:
    char _small[256];
    std::size_t _size = 0;
    std::string _large;  // once the text outgrows the small room
};

// `text` fit to quote in a message: control characters and backslashes escaped (\n, \r, \t,
// \\, \xNN), so that outside input quoted in a log line or an error can't break it up, end it
// early or forge another line.
std::string Escaped(std::string_view text);

// Records every line written while it lives.
class LogCapture : public LogSink {
public:
    LogCapture() { Log::AddSink(this); }
    ~LogCapture() override { Log::RemoveSink(this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(const LogEntry& entry) override { _entries.push_back(entry); }
    const std::vector<LogEntry>& Entries() const { return _entries; }
    void Clear() { _entries.clear(); }

    // Whole-line matches.
    bool Has(std::string_view text) const { return Count(text) > 0; }
    bool Has(LogLevel level, std::string_view text) const;
    int Count(std::string_view text) const;
    // Substring match anywhere in any line.
    bool HasSubstring(std::string_view part) const;
    std::vector<std::string> Lines(LogLevel level) const;
    std::string Dump() const;

private:
    std::vector<LogEntry> _entries;
};

}  // namespace engine
