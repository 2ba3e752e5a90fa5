#pragma once
// A JSON writer for a whole text at once (a record's answer, a file): the same forms and bytes as
// JsonWriter, written straight into a string of its own that Finish() hands over. JsonWriter
// appends each token to the caller's string so that it is complete after every call; this one
// skips that per-token work and is meant for callers that need the text only at the end.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/DateTime.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Guid.h"
#include "engine/json/JsonBytes.h"
#include "engine/json/JsonSettings.h"

namespace engine {

// A member name known when compiling, checked then to need no escape: "PlayerId"_key.
struct JsonName {
    std::string_view Text;
};

inline namespace json_literals {
consteval JsonName operator""_key(const char* name, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (json_bytes::NEEDS_ESCAPE[static_cast<unsigned char>(name[i])])
            throw "a member name that needs an escape";
    return JsonName{std::string_view(name, size)};
}
}  // namespace json_literals

// The small calls below are made for every member: inlined into the record writers.
#define VANTOR_WRITE_INLINE inline __attribute__((always_inline))

class JsonTextWriter {
public:
    // `sizeHint`: the room made at once; more is made as needed.
    explicit JsonTextWriter(JsonSettings settings = {}, std::size_t sizeHint = 256)
        : _settings(settings) {
        Grow(sizeHint);
    }
    JsonTextWriter(const JsonTextWriter&) = delete;
    JsonTextWriter& operator=(const JsonTextWriter&) = delete;

    const JsonSettings& Settings() const { return _settings; }

    // The text written; the writer is left empty.
    std::string Finish() {
        _text.resize(std::size_t(_p - _text.data()));
        _p = _end = nullptr;
        return std::move(_text);
    }

    // As JsonWriter's calls of the same names.
    void BeginObject(std::string_view typeName = {}) {
        Room(typeName.size() + JSON_MODULE_NAME.size() + 16);
        Comma();
        *_p++ = '{';
        if (_settings.TypeAnnotations && !typeName.empty()) {
            TypeAnnotation(typeName);
            _needComma = true;
        }
    }
    VANTOR_WRITE_INLINE void EndObject() { Close('}'); }
    void BeginList(std::string_view typeName = {}) {
        if (!_settings.TypeAnnotations) return Open('[');
        if (typeName.empty()) typeName = "System.Object[]";
        Room(typeName.size() + JSON_MODULE_NAME.size() + 28);
        Comma();
        *_p++ = '{';
        TypeAnnotation(typeName);
        Put(",\"$values\":[");
        _needComma = false;
    }
    VANTOR_WRITE_INLINE void EndList() {
        Room(2);
        *_p++ = ']';
        if (_settings.TypeAnnotations) *_p++ = '}';
        _needComma = true;
    }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }

    void Key(std::string_view name) {
        Quoted(name);
        *_p++ = ':';
        _needComma = false;
    }
    // A name known when compiling: no escape test.
    VANTOR_WRITE_INLINE void Key(JsonName name) {
        Room(name.Text.size() + 4);
        Comma();
        *_p++ = '"';
        Put(name.Text);
        *_p++ = '"';
        *_p++ = ':';
    }
    VANTOR_WRITE_INLINE void String(std::string_view text) {
        Quoted(text);
        _needComma = true;
    }
    VANTOR_WRITE_INLINE void Null() { Token("null"); }
    void Bool(bool value) { Token(value ? std::string_view("true") : std::string_view("false")); }
    VANTOR_WRITE_INLINE void Int(std::int64_t value) {
        Room(24);
        Comma();
        _p = std::to_chars(_p, _p + 21, value).ptr;
        _needComma = true;
    }
    void Double(double value);
    VANTOR_WRITE_INLINE void Guid(const engine::Guid& value) {
        Room(40);
        Comma();
        *_p++ = '"';
        value.WriteTo(_p);
        _p += 36;
        *_p++ = '"';
        _needComma = true;
    }
    VANTOR_WRITE_INLINE void DateTime(const engine::DateTime& value) {
        Room(40);
        Comma();
        *_p++ = '"';
        _p += value.WriteIso(_p);
        *_p++ = '"';
        _needComma = true;
    }
    template <NamedEnum E>
    VANTOR_WRITE_INLINE void Enum(E value) {
        static constexpr bool plainNames = json_bytes::AllNamesPlain(EnumInfo<E>::NameList);
        std::string_view name = NameOf(value);
        if (!_settings.EnumsAsNames || name.empty()) return Int(static_cast<std::int32_t>(value));
        if (!plainNames) return String(name);
        Room(name.size() + 3);
        Comma();
        *_p++ = '"';
        Put(name);
        *_p++ = '"';
        _needComma = true;
    }
    void Raw(std::string_view json) { Token(json); }

private:
    VANTOR_WRITE_INLINE void Room(std::size_t n) {
        if (std::size_t(_end - _p) < n) Grow(n);
    }
    void Grow(std::size_t n);
    VANTOR_WRITE_INLINE void Comma() {
        if (_needComma) *_p++ = ',';
        _needComma = false;
    }
    VANTOR_WRITE_INLINE void Put(std::string_view text) {
        json_bytes::Copy(_p, text.data(), text.size());
        _p += text.size();
    }
    VANTOR_WRITE_INLINE void Token(std::string_view text) {
        Room(text.size() + 1);
        Comma();
        Put(text);
        _needComma = true;
    }
    void Open(char c) {
        Room(2);
        Comma();
        *_p++ = c;
    }
    void Close(char c) {
        Room(1);
        *_p++ = c;
        _needComma = true;
    }
    // The comma when due, then `text` quoted, with room for one more byte after.
    VANTOR_WRITE_INLINE void Quoted(std::string_view text) {
        if (json_bytes::AllPlain(text)) {
            Room(text.size() + 4);
            Comma();
            *_p++ = '"';
            Put(text);
        } else {
            Room(text.size() * 6 + 4);
            Comma();
            *_p++ = '"';
            _p = json_bytes::WriteEscaped(_p, text);
        }
        *_p++ = '"';
    }
    // "$type":"<name>, <module>"; room made by the caller.
    void TypeAnnotation(std::string_view typeName) {
        Put("\"$type\":\"");
        Put(typeName);
        Put(", ");
        Put(JSON_MODULE_NAME);
        *_p++ = '"';
    }

    JsonSettings _settings;
    std::string _text;
    char* _p = nullptr;
    char* _end = nullptr;
    bool _needComma = false;
};

#undef VANTOR_WRITE_INLINE

}  // namespace engine
