#include "service/Json.h"

#include <simdjson.h>

#include "engine/json/JsonWriter.h"

namespace service {

struct JsonObject::Impl {
    simdjson::dom::parser parser;
    simdjson::dom::object object;
};

JsonObject::JsonObject(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
JsonObject::JsonObject(JsonObject&&) noexcept = default;
JsonObject::~JsonObject() = default;

JsonObject JsonObject::Parse(std::string_view body) {
    auto impl = std::make_unique<Impl>();
    simdjson::dom::element doc;
    if (impl->parser.parse(body.data(), body.size()).get(doc) != simdjson::SUCCESS)
        throw ApiError{400, "not JSON"};
    if (doc.get_object().get(impl->object) != simdjson::SUCCESS)
        throw ApiError{400, "not an object"};
    return JsonObject(std::move(impl));
}

bool JsonObject::Has(std::string_view name) const {
    simdjson::dom::element e;
    return _impl->object.at_key(name).get(e) == simdjson::SUCCESS;
}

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
