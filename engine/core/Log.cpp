#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace engine {
namespace {

struct LogState {
    // Recursive: a sink may write a line or remove itself while being written to.
    std::recursive_mutex mutex;
    std::vector<LogSink*> sinks;
    // Lines with no sink to reach (a service's usual case) take no lock at all.
    std::atomic<std::size_t> sinkCount{0};
    std::atomic<bool> console = [] {
        const char* q = std::getenv("VANTOR_LOG_QUIET");
        return !(q && std::strcmp(q, "1") == 0);
    }();
    std::atomic<LogLevel> threshold = [] {
        const char* l = std::getenv("VANTOR_LOG_LEVEL");
        return l ? Log::ParseLevel(l).value_or(LogLevel::Info) : LogLevel::Info;
    }();
    std::atomic<bool> timestamps = false;
    // Console lines go to one writer thread, which writes whatever has queued in one go.
    std::atomic<bool> batched = false;
    std::atomic<bool> batchedEver = false;
};

// The queue of console lines for the writer thread. The write lock is held by whoever writes
// to the console once batching has been on, so that lines reach it in the order they came.
struct ConsoleQueue {
    // Beyond this much waiting text (a console nobody reads), lines are written at once.
    static constexpr std::size_t LIMIT = 4 << 20;
    std::mutex mutex;
    std::condition_variable wake;
    std::string pending;
    bool waiting = false;
    bool stop = false;
    std::mutex writeMutex;
    std::thread writer;
    std::mutex control;  // turning batching on and off
};

LogState& State() {
    static LogState s;
    return s;
}

ConsoleQueue& Queue() {
    static ConsoleQueue q;
    return q;
}

void WriteConsole(const std::string& text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

// A line written now, after every line queued before it.
void WriteInOrder(const std::string& line) {
    auto& q = Queue();
    std::lock_guard write(q.writeMutex);
    std::string queued;
    {
        std::lock_guard lock(q.mutex);
        queued.swap(q.pending);
    }
    WriteConsole(queued.append(line));
}

void RunWriter() {
    auto& q = Queue();
    for (;;) {
        {
            std::unique_lock lock(q.mutex);
            while (q.pending.empty() && !q.stop) {
                q.waiting = true;
                q.wake.wait(lock);
            }
            if (q.pending.empty()) return;
        }
        std::lock_guard write(q.writeMutex);
        std::string batch;
        {
            std::lock_guard lock(q.mutex);
            batch.swap(q.pending);
        }
        WriteConsole(batch);
    }
}

// False when the line must be written at once instead.
bool Enqueue(const std::string& line) {
    auto& q = Queue();
    std::unique_lock lock(q.mutex);
    if (q.stop || q.pending.size() + line.size() > ConsoleQueue::LIMIT) return false;
    q.pending += line;
    bool wake = q.waiting;
    q.waiting = false;
    lock.unlock();
    if (wake) q.wake.notify_one();
    return true;
}

// 2026-01-31T12:34:56.789Z
std::string UtcNow() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t seconds = std::time_t(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buf[40];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03dZ", int(ms % 1000));
    return buf;
}

// Whether `text` begins with the word `level` in any case ("Error deserializing", "ERROR!").
bool StartsWithLevelWord(std::string_view text, std::string_view level) {
    if (text.size() < level.size()) return false;
    for (std::size_t i = 0; i < level.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != level[i]) return false;
    return text.size() == level.size() ||
           !std::isalpha(static_cast<unsigned char>(text[level.size()]));
}

}  // namespace

const char* Log::LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

std::optional<LogLevel> Log::ParseLevel(std::string_view name) {
    for (auto l : {LogLevel::Info, LogLevel::Warning, LogLevel::Error})
        if (name == LevelName(l)) return l;
    return std::nullopt;
}

std::string Log::ConsoleLine(const LogEntry& entry, std::string_view timestamp) {
    std::string out;
    if (!timestamp.empty()) out.append(timestamp).push_back(' ');
    if (!StartsWithLevelWord(entry.text, LevelName(entry.level)))
        out.append("[").append(LevelName(entry.level)).append("] ");
    out.append(entry.text);
    return out;
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    LogEntry e{level, std::string(text)};
    if (s.console && level >= s.threshold) {
        std::string line = ConsoleLine(e, s.timestamps ? UtcNow() : std::string());
        line.push_back('\n');
        if (!s.batchedEver.load(std::memory_order_acquire)) {
            // One write per line: the stream's own lock keeps lines of different threads whole.
            std::fwrite(line.data(), 1, line.size(), stderr);
        } else if (level == LogLevel::Error || !s.batched.load(std::memory_order_acquire) ||
                   !Enqueue(line)) {
            // An error is on the console before the call returns, whatever happens next.
            WriteInOrder(line);
        }
    }
    if (s.sinkCount.load(std::memory_order_acquire) == 0) return;
    std::lock_guard lock(s.mutex);
    // Copy: a sink may remove itself while being written to.
    auto sinks = s.sinks;
    for (auto* sink : sinks) sink->Write(e);
}

void Log::AddSink(LogSink* sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.push_back(sink);
    s.sinkCount.store(s.sinks.size(), std::memory_order_release);
}

void Log::RemoveSink(LogSink* sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(std::remove(s.sinks.begin(), s.sinks.end(), sink), s.sinks.end());
    s.sinkCount.store(s.sinks.size(), std::memory_order_release);
}

void Log::SetConsole(bool on) {
    State().console = on;
}

void Log::SetThreshold(LogLevel lowest) {
    State().threshold = lowest;
}

LogLevel Log::Threshold() {
    return State().threshold;
}

void Log::SetTimestamps(bool on) {
    State().timestamps = on;
}

void Log::SetBatchedConsole(bool on) {
    auto& s = State();
    auto& q = Queue();
    std::lock_guard control(q.control);
    if (on == s.batched.load()) return;
    if (on) {
        if (!s.batchedEver.exchange(true)) std::atexit([] { Log::SetBatchedConsole(false); });
        {
            std::lock_guard lock(q.mutex);
            q.stop = false;
        }
        q.writer = std::thread(RunWriter);
        s.batched = true;
        return;
    }
    s.batched = false;
    {
        std::lock_guard lock(q.mutex);
        q.stop = true;
    }
    q.wake.notify_one();
    // The writer writes what is still queued before it ends.
    q.writer.join();
}

bool LogCapture::Has(LogLevel level, std::string_view text) const {
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text == text; });
}

int LogCapture::Count(std::string_view text) const {
    return int(std::count_if(_entries.begin(), _entries.end(),
                             [&](const LogEntry& e) { return e.text == text; }));
}

bool LogCapture::HasSubstring(std::string_view part) const {
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const LogEntry& e) { return e.text.find(part) != std::string::npos; });
}

std::vector<std::string> LogCapture::Lines(LogLevel level) const {
    std::vector<std::string> out;
    for (auto& e : _entries)
        if (e.level == level) out.push_back(e.text);
    return out;
}

std::string LogCapture::Dump() const {
    std::string out;
    for (auto& e : _entries) out += Log::ConsoleLine(e) + "\n";
    return out;
}

std::string Escaped(std::string_view text) {
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += HEX[u >> 4];
            out += HEX[u & 0x0f];
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace engine
