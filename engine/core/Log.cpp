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
#include <memory>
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

// Console lines while batching: each thread adds its lines to a buffer of its own, so that no
// lock is shared between threads logging at the same time, and one writer thread writes what
// all the buffers hold every moment, in time order (a thread's own lines keep their order). The
// write lock is held by whoever writes to the console once batching has been on, so that a line
// written at once comes after those queued before it.
struct ThreadLines {
    std::mutex mutex;
    std::string text;   // whole lines
    std::string spare;  // the writer's, under the write lock; swapped in with its room
    // Set with `text` filled, cleared as the writer takes it: the writer looks without taking
    // the thread's lock, which a writer preempted while holding it would make the thread wait
    // for in the middle of its work.
    std::atomic<bool> pending{false};
    std::atomic<bool> ended{false};  // its thread adds no more
};

struct ConsoleQueue {
    // Beyond this much waiting text of one thread (a console nobody reads), its lines are
    // written at once.
    static constexpr std::size_t LIMIT = 1 << 20;
    static constexpr auto GATHER = std::chrono::milliseconds(1);
    // "2026-01-31T12:34:56.789Z": lines that start with it are put in its order.
    static constexpr std::size_t STAMP = 24;
    std::mutex buffersMutex;
    std::vector<std::shared_ptr<ThreadLines>> buffers;
    std::mutex wakeMutex;
    std::condition_variable wake;
    // True while the writer sleeps until a line comes. Lines wake it through this flag alone
    // (no lock of the writer's), so that a thread logging never waits for the writer.
    std::atomic<bool> idle{false};
    bool stop = false;  // under wakeMutex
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

// The calling thread's buffer; none once the thread is ending (its lines are then written at
// once). Plain thread-local values, so that they can be read at any point of the thread's end.
ThreadLines* OwnLines() {
    enum class Stage { None, Live, Ended };
    thread_local Stage stage = Stage::None;
    thread_local ThreadLines* mine = nullptr;
    if (stage == Stage::Live) return mine;
    if (stage == Stage::Ended) return nullptr;
    auto lines = std::make_shared<ThreadLines>();
    {
        auto& q = Queue();
        std::lock_guard lock(q.buffersMutex);
        q.buffers.push_back(lines);
    }
    mine = lines.get();
    stage = Stage::Live;
    // Marks the buffer ended as the thread ends; the writer lets it go once it is empty.
    struct Ending {
        ~Ending() {
            std::lock_guard lock(mine->mutex);
            mine->ended = true;
            stage = Stage::Ended;
        }
    };
    thread_local Ending ending;
    (void)ending;
    return mine;
}

void WriteConsole(const std::string& text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

std::vector<std::shared_ptr<ThreadLines>> Buffers() {
    auto& q = Queue();
    std::lock_guard lock(q.buffersMutex);
    // The buffer of a thread that has ended goes once emptied.
    q.buffers.erase(std::remove_if(q.buffers.begin(), q.buffers.end(),
                                   [](const std::shared_ptr<ThreadLines>& b) {
                                       return b->ended.load() && !b->pending.load();
                                   }),
                    q.buffers.end());
    return q.buffers;
}

bool AnyQueued() {
    for (auto& b : Buffers())
        if (b->pending.load()) return true;
    return false;
}

// Every queued line, in time order; under the write lock.
std::string TakeQueued() {
    auto buffers = Buffers();
    std::size_t total = 0, filled = 0;
    for (auto& b : buffers) {
        if (!b->pending.load()) continue;
        {
            std::lock_guard lock(b->mutex);
            b->text.swap(b->spare);
            b->pending.store(false);
        }
        total += b->spare.size();
        filled += b->spare.empty() ? 0 : 1;
    }
    std::string out;
    out.reserve(total);
    if (filled > 1 && State().timestamps) {
        std::vector<std::string_view> lines;
        for (auto& b : buffers) {
            std::string_view text = b->spare;
            for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
                lines.push_back(text.substr(0, end + 1));
                text.remove_prefix(end + 1);
            }
        }
        std::stable_sort(lines.begin(), lines.end(), [](std::string_view a, std::string_view b) {
            return a.substr(0, ConsoleQueue::STAMP) < b.substr(0, ConsoleQueue::STAMP);
        });
        for (auto line : lines) out.append(line);
    } else {
        for (auto& b : buffers) out += b->spare;
    }
    for (auto& b : buffers) b->spare.clear();
    return out;
}

// A line written now, after every line queued before it.
void WriteInOrder(std::string_view line) {
    std::lock_guard write(Queue().writeMutex);
    WriteConsole(TakeQueued().append(line));
}

void RunWriter() {
    auto& q = Queue();
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock lock(q.wakeMutex);
            // Idle before looking: a line added after the look sees it and wakes this thread.
            q.idle = true;
            if (!q.stop && !AnyQueued()) {
                lock.unlock();
                q.idle.wait(true);
                lock.lock();
            }
            q.idle = false;
            // Woken by a first line: let the lines of the next moment join it, so that a busy
            // process wakes this thread a thousand times a second at most, not once a line.
            q.wake.wait_for(lock, ConsoleQueue::GATHER, [&] { return q.stop; });
            stopping = q.stop;
        }
        {
            std::lock_guard write(q.writeMutex);
            WriteConsole(TakeQueued());
        }
        if (stopping) return;
    }
}

// False when the line must be written at once instead.
bool Enqueue(std::string_view line) {
    auto& q = Queue();
    ThreadLines* mine = OwnLines();
    if (!mine) return false;
    {
        std::lock_guard lock(mine->mutex);
        if (mine->text.size() + line.size() > ConsoleQueue::LIMIT) return false;
        mine->text += line;
        if (!mine->pending.load(std::memory_order_relaxed)) mine->pending.store(true);
    }
    if (q.idle.load() && q.idle.exchange(false)) q.idle.notify_one();
    // Batching ended meanwhile, perhaps after its last look: the line is written here.
    if (!State().batched.load()) WriteInOrder({});
    return true;
}

// 2026-01-31T12:34:56.789Z, added to `out`.
void AppendUtcNow(LogText& out) {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t seconds = std::time_t(ms / 1000);
    // The date and time to the second change once a second: each thread keeps its last one
    // (the library's conversion takes a process-wide lock).
    thread_local std::time_t lastSecond = -1;
    thread_local char secondText[32];
    thread_local std::size_t secondLength = 0;
    if (seconds != lastSecond) {
        std::tm tm{};
        gmtime_r(&seconds, &tm);
        secondLength = std::strftime(secondText, sizeof secondText, "%Y-%m-%dT%H:%M:%S", &tm);
        lastSecond = seconds;
    }
    int milli = int(ms % 1000);
    char rest[] = {'.', char('0' + milli / 100), char('0' + milli / 10 % 10),
                   char('0' + milli % 10), 'Z'};
    out.append(std::string_view(secondText, secondLength));
    out.append(std::string_view(rest, sizeof rest));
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

namespace {

// The console line's level tag and text, added to `out`.
template <class Text>
void AppendLevelAndText(Text& out, LogLevel level, std::string_view text) {
    if (!StartsWithLevelWord(text, Log::LevelName(level))) {
        out.append("[");
        out.append(Log::LevelName(level));
        out.append("] ");
    }
    out.append(text);
}

}  // namespace

std::string Log::ConsoleLine(const LogEntry& entry, std::string_view timestamp) {
    std::string out;
    if (!timestamp.empty()) out.append(timestamp).push_back(' ');
    AppendLevelAndText(out, entry.level, entry.text);
    return out;
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    if (s.console && level >= s.threshold) {
        // Built in one piece: a server writes a line per request.
        LogText built;
        if (s.timestamps) {
            AppendUtcNow(built);
            built.push_back(' ');
        }
        AppendLevelAndText(built, level, text);
        built.push_back('\n');
        std::string_view line = built.view();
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
    LogEntry e{level, std::string(text)};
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
            std::lock_guard lock(q.wakeMutex);
            q.stop = false;
        }
        q.writer = std::thread(RunWriter);
        s.batched = true;
        return;
    }
    s.batched = false;
    {
        std::lock_guard lock(q.wakeMutex);
        q.stop = true;
    }
    q.wake.notify_one();
    q.idle = false;
    q.idle.notify_one();
    q.writer.join();
    // What came in after the writer's last look.
    WriteInOrder({});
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
