#include "engine/json/JsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace engine {
namespace {
// Bytes that need an escape in a JSON string: control characters, quote and backslash.
constexpr std::array<bool, 256> kNeedsEscape = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    t['"'] = t['\\'] = true;
    return t;
}();

// Any byte of `v` <= 0x1F, '"' or '\\' (word-at-a-time byte tests).
constexpr bool WordNeedsEscape(std::uint64_t v) {
    constexpr std::uint64_t ones = ~std::uint64_t(0) / 255, highs = ones * 0x80;
    auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below = (v - ones * 0x20) & ~v & highs;
    return (below | hasZero(v ^ (ones * '"')) | hasZero(v ^ (ones * '\\'))) != 0;
}

std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// True when no byte of `text` needs an escape. Short texts are read as two overlapping words, so
// no byte outside the text is touched.
bool AllPlain(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            if (WordNeedsEscape(Load8(p + i))) return false;
        return i == n || !WordNeedsEscape(Load8(p + n - 8));
    }
    if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return !WordNeedsEscape((std::uint64_t(a) << 32) | b);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (kNeedsEscape[static_cast<unsigned char>(p[i])]) return false;
    return true;
}

// Copies `n` bytes; short runs (most keys and values) without a library call.
inline void Copy(char* dst, const char* src, std::size_t n) {
    if (n > 16) {
        std::memcpy(dst, src, n);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + n - 8, 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + n - 4, 4);
        std::memcpy(dst, &a, 4);
        std::memcpy(dst + n - 4, &b, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
}

// The escape of one byte that needs one; writes to `out` and returns the length.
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
}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    JsonWriter w(out, {}, text.size() + 2);
    w.String(text);
}

void JsonWriter::PutToken(std::string_view token) {
    char buf[16];
    char* p = StartToken(buf);
    if (p != buf) _out.push_back(',');
    _out.append(token);
}

void JsonWriter::PutQuoted(std::string_view text, std::string_view suffix) {
    constexpr std::size_t kStage = 256;
    char buf[kStage];
    char* p = StartToken(buf);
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

void JsonWriter::BeginArray() {
    PutToken("[");
}

void JsonWriter::EndArray() {
    _out.push_back(']');
    _needComma = true;
}

void JsonWriter::Key(std::string_view name) {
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
    char buf[32];
    char* p = StartToken(buf);
    p = std::to_chars(p, buf + sizeof buf, value).ptr;
    _out.append(buf, std::size_t(p - buf));
    _needComma = true;
}

void JsonWriter::Double(double value) {
    if (std::isnan(value)) return String("NaN");
    if (std::isinf(value)) return String(value > 0 ? "Infinity" : "-Infinity");
    char buf[48];
    char* p = StartToken(buf);
    char* start = p;
    p = std::to_chars(p, buf + 40, value).ptr;
    if (std::string_view(start, std::size_t(p - start)).find_first_of(".eE") ==
        std::string_view::npos)
        *p++ = '.', *p++ = '0';
    _out.append(buf, std::size_t(p - buf));
    _needComma = true;
}

void JsonWriter::Guid(const engine::Guid& value) {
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
    PutToken(json);
    _needComma = true;
}

std::string ToJsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

}  // namespace engine
