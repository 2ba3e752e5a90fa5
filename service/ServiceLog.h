#pragma once
// The service's log forms: text lines on standard error (the engine log's console), one JSON
// object a line, or systemd's journal with a field per value. A request's line carries its web
// function, status, time and id, never a body or a header's value.
#include <optional>
#include <string>
#include <string_view>

namespace service {

enum class LogFormat { Text, Json, Journal };

std::optional<LogFormat> ParseLogFormat(std::string_view name);

// From now on every engine log line goes out in `format` (json and journal replace the console).
void UseLogFormat(LogFormat format);
LogFormat CurrentLogFormat();

// "request NAME STATUS 1.23 ms id=ID", the text form of a request's line.
std::string RequestLine(std::string_view function, int status, double ms, std::string_view id);
// One request's line in the current form; text goes through the engine log.
void LogRequest(std::string_view function, int status, double ms, std::string_view id);

// `text` as a JSON string's contents (quotes, backslashes and control characters escaped).
std::string JsonEscaped(std::string_view text);

}  // namespace service
