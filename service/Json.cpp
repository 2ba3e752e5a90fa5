/*
 * Parses a request body into one simdjson object and hands its members out as copied strings and
 * numbers. Parse takes a parser from a list kept by the current thread, and the JsonObject owns it
 * until destruction, because the simdjson object points into that parser's memory. The accessors
 * then look members up by name and report bad input as ApiError, so callers need no simdjson
 * types. JsonQuote goes the other way, from text to a JSON literal.
 */
#include "service/Json.h"

#include <simdjson.h>

#include <vector>

#include "engine/json/JsonWriter.h"

namespace service {

namespace {

// A parser's buffers are sized by the first bodies it reads: each thread keeps a few parsers of
// small bodies for the next requests instead of allocating them anew each time. One that has
// read a large body (an upload) is let go with its memory.
constexpr std::size_t KEPT_PARSERS = 4;
constexpr std::size_t KEPT_CAPACITY = 64 << 10;

std::vector<std::unique_ptr<simdjson::dom::parser>>& SpareParsers() {
    thread_local std::vector<std::unique_ptr<simdjson::dom::parser>> spare;
    return spare;
}

}  // namespace

struct JsonObject::Impl {
    Impl() {
        auto& spare = SpareParsers();
        if (spare.empty()) {
            parser = std::make_unique<simdjson::dom::parser>();
        } else {
            parser = std::move(spare.back());
            spare.pop_back();
        }
    }
    // Runs on whichever thread destroys the object, so the parser joins that thread's list. A
    // capacity of exactly 65536 still qualifies; with four parsers already kept, this one is
    // freed.
    ~Impl() {
        auto& spare = SpareParsers();
        if (parser->capacity() <= KEPT_CAPACITY && spare.size() < KEPT_PARSERS)
            spare.push_back(std::move(parser));
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::unique_ptr<simdjson::dom::parser> parser;
    simdjson::dom::object object;
};

JsonObject::JsonObject(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
JsonObject::JsonObject(JsonObject&&) noexcept = default;
JsonObject::~JsonObject() = default;

JsonObject JsonObject::Parse(std::string_view body) {
    auto impl = std::make_unique<Impl>();
    simdjson::dom::element doc;
    if (impl->parser->parse(body.data(), body.size()).get(doc) != simdjson::SUCCESS)
        throw ApiError{400, "not JSON"};
    if (doc.get_object().get(impl->object) != simdjson::SUCCESS)
        throw ApiError{400, "not an object"};
    return JsonObject(std::move(impl));
}

bool JsonObject::Has(std::string_view name) const {
    simdjson::dom::element e;
    return _impl->object.at_key(name).get(e) == simdjson::SUCCESS;
}

// An explicit null counts as absent here and in OptionalInt, while Has reports it as present and
// Raw returns the text null.
std::optional<std::string> JsonObject::OptionalString(std::string_view name) const {
    simdjson::dom::element e;
    if (_impl->object.at_key(name).get(e) != simdjson::SUCCESS) return std::nullopt;
    if (e.is_null()) return std::nullopt;
    std::string_view s;
    if (e.get_string().get(s) != simdjson::SUCCESS) throw ApiError{400, "wrong type"};
    return std::string(s);
}

std::string JsonObject::String(std::string_view name) const {
    auto s = OptionalString(name);
    if (!s) throw ApiError{406, "missing member"};
    return *s;
}

// Only a JSON integer that fits 64 signed bits passes: 5 is returned, while 5.0 and
// 9223372036854775808 both give 400.
std::optional<std::int64_t> JsonObject::OptionalInt(std::string_view name) const {
    simdjson::dom::element e;
    if (_impl->object.at_key(name).get(e) != simdjson::SUCCESS) return std::nullopt;
    if (e.is_null()) return std::nullopt;
    std::int64_t v;
    if (e.get_int64().get(v) != simdjson::SUCCESS) throw ApiError{400, "wrong type"};
    return v;
}

std::optional<std::string> JsonObject::Raw(std::string_view name) const {
    simdjson::dom::element e;
    if (_impl->object.at_key(name).get(e) != simdjson::SUCCESS) return std::nullopt;
    return simdjson::minify(e);
}

std::string JsonQuote(std::string_view text) {
    return engine::ToJsonString(text);
}

}  // namespace service
