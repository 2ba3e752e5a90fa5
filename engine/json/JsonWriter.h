#pragma once
// A compact JSON writer in the web service's form, for its records and for other objects that
// travel in the same form (small request bodies, world records). Appends to a string, which holds
// exactly the text written so far after every call.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/DateTime.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Guid.h"
#include "engine/json/JsonSettings.h"

namespace engine {

class JsonWriter {
public:
    // `sizeHint`: room to reserve at once for the expected text.
    explicit JsonWriter(std::string& out, JsonSettings settings = {}, std::size_t sizeHint = 0)
        : _out(out), _settings(settings) {
        if (sizeHint) _out.reserve(_out.size() + sizeHint);
    }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // Nothing left to do: the string is complete after every call. For callers that mark the end.
    void Finish() {}

    const JsonSettings& Settings() const { return _settings; }

    // "{", then with type annotations on and a type name given, the "$type" member first.
    // `typeName` is the namespace-qualified name; the module is added here.
    void BeginObject(std::string_view typeName = {});
    void EndObject();
    // With type annotations: {"$type":"<typeName>, <module>","$values":[ ; otherwise "[".
    void BeginList(std::string_view typeName = {});
    void EndList();
    // A plain array, never annotated.
    void BeginArray();
    void EndArray();

    void Key(std::string_view name);
    void String(std::string_view text);
    void Null();
    void Bool(bool value);
    void Int(std::int64_t value);
    // Shortest round-trip form, ".0" added to integral values; NaN and infinities as the strings
    // "NaN", "Infinity" and "-Infinity".
    void Double(double value);
    void Guid(const engine::Guid& value);
    void DateTime(const engine::DateTime& value);
    // Member name (or number without one) with names on; number otherwise.
    template <NamedEnum E>
    void Enum(E value) {
        std::string_view name = NameOf(value);
        if (_settings.EnumsAsNames && !name.empty())
            String(name);
        else
            Int(static_cast<std::int32_t>(value));
    }
    // Already-formed JSON text as one value.
    void Raw(std::string_view json);

    // The "$type" text of a type: "<qualifiedName>, <module>".
    static std::string TypeAnnotation(std::string_view qualifiedName);
    // The collection type name written for a list of the given element type.
    static std::string ListTypeName(std::string_view elementQualifiedName);

private:
    // Each call builds its token (with the comma before it) and appends it at once.
    void PutQuoted(std::string_view text, std::string_view suffix);
    void PutToken(std::string_view token);
    char* StartToken(char* buf) {
        if (_needComma) *buf++ = ',';
        _needComma = false;
        return buf;
    }
    void WriteTypeAnnotation(std::string_view qualifiedName, std::string_view suffix);

    std::string& _out;
    JsonSettings _settings;
    bool _needComma = false;
};

// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, every other
// byte as it is.
void AppendJsonString(std::string& out, std::string_view text);
// `text` as a JSON string (an answer that is one string, such as a session token or a score list).
std::string ToJsonString(std::string_view text);

}  // namespace engine
