/*
 * Writes compact JSON straight into the caller's string through a raw cursor: _P is the next byte
 * to fill and _End marks the end of the space already resized in. Room is secured before bytes are
 * stored, so the string can be longer than its JSON until Finish cuts it to what was written.
 * _NeedComma carries the separator from call to call: a finished value or closed container sets
 * it, and the next key or value starts with Separate. Calls must come in document order, as
 * nothing here checks the nesting.
 */
#include "webservice/models/JsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Webservice::Models {
namespace {
// Bytes that need an escape in a JSON string: control characters, quote and backslash.
constexpr std::array<bool, 256> kNeedsEscape = [] {
    std::array<bool, 256> t{};
    // Bytes from 0x80 up stay false, so UTF-8 sequences pass through unescaped.
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    t['"'] = t['\\'] = true;
    return t;
}();

// Any byte of `v` <= 0x1F, '"' or '\\' (word-at-a-time byte tests).
constexpr bool WordNeedsEscape(std::uint64_t v) {
    constexpr std::uint64_t ones = ~std::uint64_t(0) / 255, highs = ones * 0x80;
    auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    // Taking 0x20 off a smaller byte borrows and sets its high bit, and & ~v drops bytes that had
    // that bit already: 0x0A becomes 0xEA and counts. A borrow can also mark the next higher byte,
    // but only above a real hit, so the yes-or-no answer stays right.
    const std::uint64_t below = (v - ones * 0x20) & ~v & highs;
    // XOR turns a byte equal to the quote or the backslash into zero, which hasZero then finds.
    return (below | hasZero(v ^ (ones * '"')) | hasZero(v ^ (ones * '\\'))) != 0;
}

std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    // The text may start at any address; memcpy avoids the alignment and aliasing trouble of a
    // cast pointer.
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
        // The tail is tested through the last eight bytes, some of them for the second time: with
        // n = 13 the loop reads bytes 0-7 and this word 5-12.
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
        // Two overlapping words cover 8 to 16 bytes: for n = 11, bytes 0-7 and 3-10.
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
        case '"': short_ = '"'; break;
        case '\\': short_ = '\\'; break;
        case '\b': short_ = 'b'; break;
        case '\f': short_ = 'f'; break;
        case '\n': short_ = 'n'; break;
        case '\r': short_ = 'r'; break;
        case '\t': short_ = 't'; break;
        default: break;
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

JsonWriter::JsonWriter(std::string& out, JsonSettings settings, std::size_t sizeHint)
    : _Out(out), _Settings(settings) {
    const std::size_t used = _Out.size();
    // Resized, not just reserved, because bytes stored through _P must lie within the string's
    // size. Text already in the string is kept.
    _Out.resize(used + sizeHint);
    _P = _Out.data() + used;
    _End = _Out.data() + _Out.size();
}

void JsonWriter::Finish() {
    if (!_P) return;
    // Cuts off the unused tail. Cursor and end then coincide, so a later write has to grow the
    // string first.
    _Out.resize(std::size_t(_P - _Out.data()));
    _P = _Out.data() + _Out.size();
    _End = _P;
}

void JsonWriter::Grow(std::size_t n) {
    const std::size_t used = std::size_t(_P - _Out.data());
    // Doubling keeps reallocations rare, and the second term covers a request larger than that.
    // The resize may move the buffer, so both pointers are rebuilt from the saved offset.
    _Out.resize(std::max(_Out.size() * 2, used + n + 64));
    _P = _Out.data() + used;
    _End = _Out.data() + _Out.size();
}

void JsonWriter::Put(std::string_view s) {
    Ensure(s.size());
    Copy(_P, s.data(), s.size());
    _P += s.size();
}

void JsonWriter::PutQuoted(std::string_view text, std::string_view suffix) {
    // On either path one room check covers quotes, text and suffix, so the stores after it need
    // none of their own.
    if (AllPlain(text)) {
        Ensure(text.size() + 2 + suffix.size());
        *_P++ = '"';
        Copy(_P, text.data(), text.size());
        _P += text.size();
        *_P++ = '"';
        Copy(_P, suffix.data(), suffix.size());
        _P += suffix.size();
        return;
    }
    // Worst case six bytes per input byte.
    Ensure(text.size() * 6 + 2 + suffix.size());
    *_P++ = '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (kNeedsEscape[c])
            _P += Escape(c, _P);
        else
            *_P++ = char(c);
    }
    *_P++ = '"';
    std::memcpy(_P, suffix.data(), suffix.size());
    _P += suffix.size();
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
    // Type names are plain identifiers: nothing to escape.
    Ensure(qualifiedName.size() + JSON_MODULE_NAME.size() + 12);
    // These 9 bytes, 2 for the comma and space and 1 for the closing quote make up the 12 above.
    Put("\"$type\":\"");
    Put(qualifiedName);
    Put(", ");
    Put(JSON_MODULE_NAME);
    Put('"');
    _NeedComma = true;
}

void JsonWriter::BeginObject(std::string_view typeName) {
    Separate();
    Put('{');
    // The annotation leaves _NeedComma set, so the first real member is preceded by a comma.
    if (_Settings.TypeAnnotations && !typeName.empty()) WriteTypeAnnotation(typeName);
}

void JsonWriter::EndObject() {
    Put('}');
    _NeedComma = true;
}

void JsonWriter::BeginList(std::string_view typeName) {
    Separate();
    if (_Settings.TypeAnnotations) {
        Put('{');
        WriteTypeAnnotation(typeName.empty() ? std::string_view("System.Object[]") : typeName);
        Put(",\"$values\":[");
    } else {
        Put('[');
    }
    // WriteTypeAnnotation has set the flag, yet the first element must follow the bracket
    // directly.
    _NeedComma = false;
}

void JsonWriter::EndList() {
    // Closes what BeginList opened under the same setting: the array and its wrapper object, or
    // the array alone.
    Put(_Settings.TypeAnnotations ? std::string_view("]}") : std::string_view("]"));
    _NeedComma = true;
}

void JsonWriter::BeginArray() {
    Separate();
    Put('[');
}

void JsonWriter::EndArray() {
    Put(']');
    _NeedComma = true;
}

void JsonWriter::Key(std::string_view name) {
    Separate();
    // Unlike the value writers, this does not set _NeedComma: no comma may come between the colon
    // and the value.
    PutQuoted(name, ":");
}

void JsonWriter::String(std::string_view text) {
    Separate();
    PutQuoted(text, {});
    _NeedComma = true;
}

void JsonWriter::Null() {
    Separate();
    Put("null");
    _NeedComma = true;
}

void JsonWriter::Bool(bool value) {
    Separate();
    Put(value ? std::string_view("true") : std::string_view("false"));
    _NeedComma = true;
}

void JsonWriter::Int(std::int64_t value) {
    Separate();
    // The longest value, -9223372036854775808, takes 20 characters.
    Ensure(24);
    _P = std::to_chars(_P, _P + 24, value).ptr;
    _NeedComma = true;
}

void JsonWriter::Double(double value) {
    // JSON has no number for these, so they go out as quoted strings. String calls Separate
    // itself, hence the return before the call below.
    if (std::isnan(value)) return String("NaN");
    if (std::isinf(value)) return String(value > 0 ? "Infinity" : "-Infinity");
    Separate();
    Ensure(40);
    char* start = _P;
    _P = std::to_chars(_P, _P + 32, value).ptr;
    std::string_view text(start, std::size_t(_P - start));
    // to_chars gives the shortest text that reads back as the same value, which for 5.0 is 5; the
    // suffix restores 5.0. A text such as 1e+20 is left alone.
    if (text.find_first_of(".eE") == text.npos) *_P++ = '.', *_P++ = '0';
    _NeedComma = true;
}

void JsonWriter::Guid(const engine::Guid& value) {
    Separate();
    Ensure(38);
    *_P++ = '"';
    value.WriteTo(_P);
    _P += 36;
    *_P++ = '"';
    _NeedComma = true;
}

void JsonWriter::DateTime(const engine::DateTime& value) {
    Separate();
    Ensure(48);
    *_P++ = '"';
    _P += value.WriteIso(_P);
    *_P++ = '"';
    _NeedComma = true;
}

void JsonWriter::Raw(std::string_view json) {
    // The text must already be one complete JSON value; it is copied without escaping or checking.
    Separate();
    Put(json);
    _NeedComma = true;
}

}  // namespace Webservice::Models
