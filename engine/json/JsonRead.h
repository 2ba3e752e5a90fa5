#pragma once
// The pieces every reader of our JSON forms shares: parsing into a reused parser, failures that
// name the member, the member table, and the value forms all records read alike. For .cpp files
// only: it hands simdjson's elements to the readers' templates, so a target whose .cpp includes it
// links simdjson itself, and no other header of ours includes this one.
#include <simdjson.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/DateTime.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Log.h"
#include "engine/json/JsonQuickRead.h"
#include "engine/json/JsonReadError.h"

namespace engine::json {

using simdjson::dom::element;
using simdjson::dom::element_type;

[[noreturn]] inline void Fail(std::string_view member, std::string_view what) {
    std::string msg;
    if (!member.empty()) msg.append("member \"").append(engine::Escaped(member)).append("\": ");
    msg.append(what);
    throw JsonReadError(msg);
}

// A name through the enumeration's table; a number through `fromNumber` (given INT64 and UINT64
// elements), which gives nothing where the reader takes no such number.
template <class E, class FromNumber>
E ReadEnumWith(element v, std::string_view member, FromNumber fromNumber) {
    if (v.type() == element_type::STRING) {
        const std::string_view text(v);
        // A name first, without the optional a look-up of a number in text needs.
        if (std::int32_t i = NameIndex<E>(text); i >= 0) return static_cast<E>(i);
        if (auto e = TryParse<E>(text)) return *e;
        Fail(member, "not a member of " + std::string(EnumInfo<E>::TypeName));
    }
    if (v.type() == element_type::INT64 || v.type() == element_type::UINT64)
        if (std::optional<E> e = fromNumber(v, member)) return *e;
    Fail(member, "expected an enumeration name or number");
}

inline DateTime ReadDateTime(element v, std::string_view member) {
    if (v.type() == element_type::STRING)
        if (auto d = DateTime::TryParseIso(std::string_view(v))) return *d;
    Fail(member, "expected a date-time");
}

// A list is a plain array or an object holding it under "$values"; null reads as empty.
template <class T, class F>
std::vector<T> ReadList(element v, std::string_view member, F readItem) {
    std::vector<T> out;
    if (v.type() == element_type::NULL_VALUE) return out;
    element array = v;
    if (v.type() == element_type::OBJECT) {
        bool found = false;
        for (auto field : simdjson::dom::object(v))
            if (field.key == "$values") array = field.value, found = true;
        if (!found) Fail(member, "list object without \"$values\"");
    }
    if (array.type() != element_type::ARRAY) Fail(member, "expected a list");
    simdjson::dom::array items(array);
    out.reserve(items.size());
    for (element item : items) out.push_back(readItem(item, member));
    return out;
}

// One member of a record: its name, how its value is read into the record, and optionally how
// a value of the quick form is, from the cursor (false: not the way the full reader would, so it
// reads the text).
template <class T>
struct Field {
    std::string_view Name;
    void (*Set)(T&, element);
    bool (*Quick)(T&, quick::Cursor&) = nullptr;
};

// Names are short: words compared inline beat a call to memcmp.
inline __attribute__((always_inline)) bool SameName(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    auto word = [](const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 < n; i += 8)
            if (word(a.data() + i) != word(b.data() + i)) return false;
        return word(a.data() + n - 8) == word(b.data() + n - 8);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Sets the record's members that the object names; unknown members are skipped. Returns which
// fields were read, bit i for fields[i].
template <class T, std::size_t N>
std::uint64_t ReadMembers(element root, T& model, const Field<T> (&fields)[N]) {
    static_assert(N <= 64, "a record of more than 64 members needs a wider mask");
    if (root.type() != element_type::OBJECT) Fail({}, "expected a JSON object");
    // Texts usually list members in declared order: try the one after the last match first.
    std::size_t next = 0;
    std::uint64_t seen = 0;
    for (auto member : simdjson::dom::object(root)) {
        if (next < N && SameName(fields[next].Name, member.key)) {
            seen |= std::uint64_t(1) << next;
            fields[next++].Set(model, member.value);
            continue;
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (SameName(fields[i].Name, member.key)) {
                seen |= std::uint64_t(1) << i;
                fields[i].Set(model, member.value);
                next = i + 1;
                break;
            }
        }
    }
    return seen;
}

// ReadMembers for a text in the quick form: false, with the record half set, when the text is
// not in that form or a field has no quick reader for its value.
template <class T, std::size_t N>
bool QuickReadMembers(std::string_view text, T& model, const Field<T> (&fields)[N],
                      std::uint64_t& seen) {
    static_assert(N <= 64, "a record of more than 64 members needs a wider mask");
    quick::Cursor cursor(text);
    if (!cursor.Usable()) return false;
    std::size_t next = 0;
    seen = 0;
    auto member = [&](std::string_view name, quick::Cursor& value) {
        std::size_t i = next;
        // A name taken as the expected one is that field's own text.
        if (i >= N || (name.data() != fields[i].Name.data() && !SameName(fields[i].Name, name)))
            for (i = 0; i < N && !SameName(fields[i].Name, name);) ++i;
        if (i == N) {  // not a member of the record: passed over
            quick::Value skipped;
            return value.Read(skipped);
        }
        if (!fields[i].Quick || !fields[i].Quick(model, value)) return false;
        seen |= std::uint64_t(1) << i;
        next = i + 1;
        return true;
    };
    // Texts usually list the members in declared order, after a "$type".
    auto expected = [&](std::size_t) { return next < N ? fields[next].Name : std::string_view(); };
    return cursor.Members(expected, member) && cursor.AtEnd();
}

// The position of the field named `name` in the table (N when there is none).
template <class T, std::size_t N>
constexpr std::size_t FieldIndex(const Field<T> (&fields)[N], std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (fields[i].Name == name) return i;
    return N;
}

// A parser and a padded input buffer for one thread, reused from text to text.
struct ParseScratch {
    simdjson::dom::parser parser;
    std::string padded;
};

inline ParseScratch& ThreadScratch() {
    thread_local ParseScratch scratch;
    return scratch;
}

// Calls fn with the root of `text`. A very large text gets a parser of its own, so that its
// buffers do not stay allocated. fn must not parse again on the same thread.
template <class Fn>
auto WithParsed(std::string_view text, Fn&& fn) {
    constexpr std::size_t kKeepLimit = 1 << 20;
    std::unique_ptr<ParseScratch> own;
    ParseScratch* scratch = &ThreadScratch();
    if (text.size() > kKeepLimit) scratch = (own = std::make_unique<ParseScratch>()).get();
    // The parser reads up to SIMDJSON_PADDING bytes past the text.
    std::string& padded = scratch->padded;
    if (padded.size() < text.size() + simdjson::SIMDJSON_PADDING)
        padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(padded.data(), text.data(), text.size());
    std::memset(padded.data() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    element root;
    auto error = scratch->parser.parse(padded.data(), text.size(), false).get(root);
    if (error) throw JsonReadError(std::string("not JSON: ") + simdjson::error_message(error));
    return fn(root);
}

// A default record with the members the JSON object of `text` names; a text in the quick form
// is read without the full parser unless `quick` is false.
template <class T, std::size_t N>
T ReadRecord(std::string_view text, const Field<T> (&fields)[N], bool quick = true) {
    if (quick) {
        T model;
        std::uint64_t seen;
        if (QuickReadMembers(text, model, fields, seen)) return model;
    }
    return WithParsed(text, [&](element root) {
        T model;
        ReadMembers(root, model, fields);
        return model;
    });
}

}  // namespace engine::json

// A table row that reads member `name` of record type T with reader(element, member name).
#define VANTOR_JSON_FIELD(T, name, reader)                                          \
    ::engine::json::Field<T> {                                                      \
#name, [](T & m, ::simdjson::dom::element v) { m.name = reader(v, #name); } \
    }

// The same with a reader for values of the quick form: quickReader(cursor, member) reads the
// value from the cursor into the member and gives true, or gives false where reader would read
// the value otherwise or fail.
#define VANTOR_JSON_FIELD_QUICK(T, name, reader, quickReader)                                      \
    ::engine::json::Field<T> {                                                                     \
#name, [](T & m,                                                                           \
                  ::simdjson::dom::element                                                         \
                      v) { m.name = reader(v, #name); },                                           \
                                                      [](T & m,                                    \
                                                         ::engine::json::quick::Cursor &           \
                                                             c) { return quickReader(c, m.name); } \
    }
