#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

struct LogState {
    std::vector<LogSink*> sinks;
    bool console = [] {
        const char* q = std::getenv("VANTOR_LOG_QUIET");
        return !(q && std::strcmp(q, "1") == 0);
    }();
};

LogState& State() {
    static LogState s;
    return s;
}

const char* LevelName(LogLevel l) {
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

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    if (s.console)
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(text.size()), text.data());
    LogEntry e{level, std::string(text)};
    // Copy: a sink may remove itself while being written to.
    auto sinks = s.sinks;
    for (auto* sink : sinks) sink->Write(e);
}

void Log::AddSink(LogSink* sink) {
    State().sinks.push_back(sink);
}

void Log::RemoveSink(LogSink* sink) {
    auto& v = State().sinks;
    v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

void Log::SetConsole(bool on) {
    State().console = on;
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
    for (auto& e : _entries) out += fmt::format("[{}] {}\n", LevelName(e.level), e.text);
    return out;
}

}  // namespace engine
