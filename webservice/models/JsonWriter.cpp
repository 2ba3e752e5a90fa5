#include "webservice/models/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace Webservice::Models {
namespace {
// Bytes that need an escape in a JSON string.
constexpr bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }
}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c)) continue;
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out.append(esc, 6);
            }
        }
    }
    out.append(text.data() + start, text.size() - start);
    out.push_back('"');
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

void JsonWriter::WriteTypeAnnotation(std::string_view qualifiedName) {
    _Out.append("\"$type\":\"");
    _Out.append(qualifiedName);  // type names are plain identifiers: nothing to escape
    _Out.append(", ");
    _Out.append(JSON_MODULE_NAME);
    _Out.push_back('"');
    _NeedComma = true;
}

void JsonWriter::BeginObject(std::string_view typeName) {
    Separate();
    _Out.push_back('{');
    if (_Settings.TypeAnnotations && !typeName.empty()) WriteTypeAnnotation(typeName);
}

void JsonWriter::EndObject() {
    _Out.push_back('}');
    _NeedComma = true;
}

void JsonWriter::BeginList(std::string_view typeName) {
    Separate();
    if (_Settings.TypeAnnotations) {
        _Out.push_back('{');
        WriteTypeAnnotation(typeName.empty() ? std::string_view("System.Object[]") : typeName);
        _Out.append(",\"$values\":[");
    } else {
        _Out.push_back('[');
    }
    _NeedComma = false;
}

void JsonWriter::EndList() {
    _Out.append(_Settings.TypeAnnotations ? "]}" : "]");
    _NeedComma = true;
}

void JsonWriter::BeginArray() {
    Separate();
    _Out.push_back('[');
}

void JsonWriter::EndArray() {
    _Out.push_back(']');
    _NeedComma = true;
}

void JsonWriter::Key(std::string_view name) {
    Separate();
    AppendJsonString(_Out, name);
    _Out.push_back(':');
}

void JsonWriter::String(std::string_view text) {
    Separate();
    AppendJsonString(_Out, text);
    _NeedComma = true;
}

void JsonWriter::Null() {
    Separate();
    _Out.append("null");
    _NeedComma = true;
}

void JsonWriter::Bool(bool value) {
    Separate();
    _Out.append(value ? "true" : "false");
    _NeedComma = true;
}

void JsonWriter::Int(std::int64_t value) {
    Separate();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    _Out.append(buf, std::size_t(r.ptr - buf));
    _NeedComma = true;
}

void JsonWriter::Double(double value) {
    if (std::isnan(value)) return String("NaN");
    if (std::isinf(value)) return String(value > 0 ? "Infinity" : "-Infinity");
    Separate();
    char buf[40];
    auto r = std::to_chars(buf, buf + 32, value);
    std::string_view text(buf, std::size_t(r.ptr - buf));
    _Out.append(text);
    if (text.find_first_of(".eE") == text.npos) _Out.append(".0");
    _NeedComma = true;
}

void JsonWriter::Guid(const engine::Guid& value) {
    Separate();
    char buf[38];
    buf[0] = '"';
    value.WriteTo(buf + 1);
    buf[37] = '"';
    _Out.append(buf, 38);
    _NeedComma = true;
}

void JsonWriter::DateTime(const engine::DateTime& value) {
    Separate();
    char buf[48];
    buf[0] = '"';
    std::size_t n = value.WriteIso(buf + 1);
    buf[n + 1] = '"';
    _Out.append(buf, n + 2);
    _NeedComma = true;
}

void JsonWriter::Raw(std::string_view json) {
    Separate();
    _Out.append(json);
    _NeedComma = true;
}

}  // namespace Webservice::Models
