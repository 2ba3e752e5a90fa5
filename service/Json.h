#pragma once
// Small JSON helpers for request bodies that are not records, and for plain JSON-string answers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace service {

// Thrown by the handlers to answer with a status and a short text; never carries a body.
struct ApiError {
    int status;
    std::string text;
};

// A parsed request body that must be one JSON object. Parse throws ApiError 400 for text that
// is not JSON or not an object; the accessors throw 406 for a missing member and 400 for a
// member of the wrong type.
class JsonObject {
public:
    static JsonObject Parse(std::string_view body);
    JsonObject(JsonObject&&) noexcept;
    ~JsonObject();

    bool Has(std::string_view name) const;
    std::string String(std::string_view name) const;
    std::optional<std::string> OptionalString(std::string_view name) const;
    std::optional<std::int64_t> OptionalInt(std::string_view name) const;
    // The member's JSON text (minified), or none when absent.
    std::optional<std::string> Raw(std::string_view name) const;

    struct Impl;

private:
    explicit JsonObject(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

// `text` as a JSON string literal: quotes, backslashes and control characters escaped.
std::string JsonQuote(std::string_view text);

}  // namespace service
