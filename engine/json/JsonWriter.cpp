/*
 * Builds JSON text token by token, placing commas and escaping strings as it goes. The JsonWriter
 * calls go through StartToken, which writes a comma when one is due and clears _needComma; a
 * finished value or closed container sets it again, so a key's value follows the colon without
 * one. Tokens are staged in small stack buffers and then appended to the caller's string.
 * JsonTextWriter writes straight into a buffer it grows itself, and shares the number formatting.
 * Nothing here checks nesting, so callers must pair each Begin with its own End and write a Key
 * before each object member.
 */
#include "engine/json/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/FloatText.h"
#include "engine/json/JsonTextWriter.h"

namespace engine {

namespace json_bytes {

std::size_t Escape(unsigned char c, char* out) {
    char short_ = 0;
    switch (c) {
        case '"':
            short_ = '"';
            break;
        case '\\':
            short_ = '\\';
            break;
        case '\b':
            short_ = 'b';
            break;
        case '\f':
            short_ = 'f';
            break;
        case '\n':
            short_ = 'n';
            break;
        case '\r':
            short_ = 'r';
            break;
        case '\t':
            short_ = 't';
            break;
        default:
            break;
    }
    out[0] = '\\';
    if (short_) {
        out[1] = short_;
        return 2;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out[1] = 'u', out[2] = '0', out[3] = '0', out[4] = hex[c >> 4], out[5] = hex[c & 15];
    return 6;
}

// Writes without a bounds check: the caller provides up to six bytes of room per input byte.
// Returns the new end.
char* WriteEscaped(char* out, std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NEEDS_ESCAPE[c])
            out += Escape(c, out);
        else
            *out++ = ch;
    }
    return out;
}

}  // namespace json_bytes

namespace {
using json_bytes::AllPlain;
using json_bytes::Copy;
using json_bytes::Escape;
constexpr const auto& kNeedsEscape = json_bytes::NEEDS_ESCAPE;

// The shortest round-trip form of a finite value, ".0" added to an integral one; returns the end.
char* WriteFiniteDouble(char* p, double value) {
    char* start = p;
    p = NumberToChars(p, p + 32, value).ptr;
    // An integral 3 comes out as "3" and becomes "3.0", while 0.5 or a form with an exponent stays
    // as it is. The value must be finite, since the text of a NaN has none of these characters and
    // would get ".0" too. At most 34 bytes are written.
    if (std::string_view(start, std::size_t(p - start)).find_first_of(".eE") ==
        std::string_view::npos)
        *p++ = '.', *p++ = '0';
    return p;
}
}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    // The two extra bytes are the quotes, which is exact when nothing needs escaping. A new writer
    // owes no comma, so only the string itself is appended.
    JsonWriter w(out, {}, text.size() + 2);
    w.String(text);
}

void JsonWriter::PutToken(std::string_view token) {
    char buf[16];
    // The buffer serves only to learn whether a comma was due: StartToken moves past its start
    // exactly when it wrote one.
    char* p = StartToken(buf);
    if (p != buf) _out.push_back(',');
    _out.append(token);
}

void JsonWriter::PutQuoted(std::string_view text, std::string_view suffix) {
    constexpr std::size_t kStage = 256;
    char buf[kStage];
    char* p = StartToken(buf);
    // The 3 covers a possible comma and the two quotes, so the whole token fits the buffer and
    // goes out in one append.
    if (AllPlain(text) && text.size() + suffix.size() + 3 <= kStage) {
        *p++ = '"';
        Copy(p, text.data(), text.size());
        p += text.size();
        *p++ = '"';
        Copy(p, suffix.data(), suffix.size());
        p += suffix.size();
        _out.append(buf, std::size_t(p - buf));
        return;
    }
    // Long or escaped text: staged in pieces, six bytes at most per input byte.
    *p++ = '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Flushing above 248 bytes keeps room for the longest escape: from 248, six more end at
        // 254 of 256.
        if (std::size_t(p - buf) > kStage - 8) {
            _out.append(buf, std::size_t(p - buf));
            p = buf;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (kNeedsEscape[c])
            p += Escape(c, p);
        else
            *p++ = char(c);
    }
    _out.append(buf, std::size_t(p - buf));
    _out.push_back('"');
    _out.append(suffix);
}

std::string JsonWriter::TypeAnnotation(std::string_view qualifiedName) {
    std::string s;
    s.reserve(qualifiedName.size() + 2 + JSON_MODULE_NAME.size());
    s.append(qualifiedName).append(", ").append(JSON_MODULE_NAME);
    return s;
}

std::string JsonWriter::ListTypeName(std::string_view elementQualifiedName) {
    std::string s = "System.Collections.Generic.List`1[[";
    s.append(elementQualifiedName).append(", ").append(JSON_MODULE_NAME).append("]]");
    return s;
}

// "$type":"<name>, <module>" then `suffix`; type names are plain identifiers, nothing to escape.
void JsonWriter::WriteTypeAnnotation(std::string_view qualifiedName, std::string_view suffix) {
    // Appends directly, without StartToken, so _needComma is left for the caller to set.
    _out.append("\"$type\":\"");
    _out.append(qualifiedName);
    _out.append(", ");
    _out.append(JSON_MODULE_NAME);
    _out.push_back('"');
    _out.append(suffix);
}

void JsonWriter::BeginObject(std::string_view typeName) {
    PutToken("{");
    if (_settings.TypeAnnotations && !typeName.empty()) {
        WriteTypeAnnotation(typeName, {});
        // The annotation counts as the first member, so the next Key must start with a comma.
        _needComma = true;
    }
}

void JsonWriter::EndObject() {
    _out.push_back('}');
    _needComma = true;
}

void JsonWriter::BeginList(std::string_view typeName) {
    if (_settings.TypeAnnotations) {
        PutToken("{");
        // An unnamed list with annotations starts as {"$type":"System.Object[], then the module,
        // then "$values":[ and so opens two levels, which EndList closes with "]}".
        WriteTypeAnnotation(typeName.empty() ? std::string_view("System.Object[]") : typeName,
                            ",\"$values\":[");
    } else {
        PutToken("[");
    }
    _needComma = false;
}

void JsonWriter::EndList() {
    _out.append(_settings.TypeAnnotations ? std::string_view("]}") : std::string_view("]"));
    _needComma = true;
}

// Must be closed by EndArray: with annotations on, EndList would add a brace that was never
// opened.
void JsonWriter::BeginArray() {
    PutToken("[");
}

void JsonWriter::EndArray() {
    _out.push_back(']');
    _needComma = true;
}

void JsonWriter::Key(std::string_view name) {
    // _needComma stays false after this, unlike after a value, so the member's value comes right
    // after the colon.
    PutQuoted(name, ":");
}

void JsonWriter::String(std::string_view text) {
    PutQuoted(text, {});
    _needComma = true;
}

void JsonWriter::Null() {
    PutToken("null");
    _needComma = true;
}

void JsonWriter::Bool(bool value) {
    PutToken(value ? std::string_view("true") : std::string_view("false"));
    _needComma = true;
}

void JsonWriter::Int(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, 21 with the comma.
    char buf[32];
    char* p = StartToken(buf);
    p = std::to_chars(p, buf + sizeof buf, value).ptr;
    _out.append(buf, std::size_t(p - buf));
    _needComma = true;
}

void JsonWriter::Double(double value) {
    // JSON has no number for these, so they go out as strings; String sets _needComma itself.
    if (std::isnan(value)) return String("NaN");
    if (std::isinf(value)) return String(value > 0 ? "Infinity" : "-Infinity");
    char buf[48];
    char* p = WriteFiniteDouble(StartToken(buf), value);
    _out.append(buf, std::size_t(p - buf));
    _needComma = true;
}

void JsonWriter::Guid(const engine::Guid& value) {
    // 36 characters, two quotes and a comma make 39.
    char buf[40];
    char* p = StartToken(buf);
    *p++ = '"';
    value.WriteTo(p);
    p += 36;
    *p++ = '"';
    _out.append(buf, std::size_t(p - buf));
    _needComma = true;
}

void JsonWriter::DateTime(const engine::DateTime& value) {
    char buf[48];
    char* p = StartToken(buf);
    *p++ = '"';
    p += value.WriteIso(p);
    *p++ = '"';
    _out.append(buf, std::size_t(p - buf));
    _needComma = true;
}

void JsonWriter::Raw(std::string_view json) {
    // The text is neither checked nor escaped; it must be one complete value for the commas around
    // it to be right.
    PutToken(json);
    _needComma = true;
}

void JsonTextWriter::Grow(std::size_t n) {
    // _p is kept as an offset because resize may move the text; it is null before the first
    // growth.
    const std::size_t used = _p ? std::size_t(_p - _text.data()) : 0;
    // Doubling keeps repeated growth cheap, and used + n covers a single large request. With size
    // 64, used 60 and n 40 the choice is 128; from empty with n 40 it is 64.
    _text.resize(std::max({_text.size() * 2, used + n, std::size_t(64)}));
    _p = _text.data() + used;
    _end = _text.data() + _text.size();
}

void JsonTextWriter::Double(double value) {
    if (std::isnan(value)) return String("NaN");
    if (std::isinf(value)) return String(value > 0 ? "Infinity" : "-Infinity");
    // Room is asked for first because the number is written through _p unchecked: a comma, up to
    // 32 characters and ".0" need 35 bytes.
    Room(40);
    Comma();
    _p = WriteFiniteDouble(_p, value);
    _needComma = true;
}

std::string ToJsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

}  // namespace engine
