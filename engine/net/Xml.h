#pragma once
// XML reading and writing on libxml2's streaming reader and writer, with the forward-only
// cursor model that record serializers are written against: the reader stands on one node at a
// time; ReadStartElement/ReadEndElement check and step over elements.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace engine {

// Malformed XML, or XML that breaks the form a reader expects. Line and column are 1-based,
// 0 when not known.
class XmlError : public std::runtime_error {
public:
    XmlError(const std::string& message, int line = 0, int column = 0);
    int Line() const { return _line; }
    int Column() const { return _column; }

private:
    int _line;
    int _column;
};

enum class XmlNodeType {
    None,  // before the first Read, and at the end
    Element,
    EndElement,
    Text,
    CData,
    Whitespace,
    SignificantWhitespace,
    Comment,
    ProcessingInstruction,
    XmlDeclaration,
    DocumentType,
    EntityReference,
    Other,
};

std::string_view ToString(XmlNodeType type);

class XmlReader {
public:
    // Reads from a copy of `text`. Never fetches anything from the network, never loads an
    // external DTD and never expands entities beyond the predefined ones.
    explicit XmlReader(std::string text);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Moves to the next node; false at the end of the document. Malformed XML: XmlError.
    bool Read();
    bool Eof() const { return _eof; }

    XmlNodeType NodeType() const { return _type; }
    // Qualified name of an element or end element ("" for text nodes).
    const std::string& Name() const { return _name; }
    const std::string& LocalName() const { return _localName; }
    // Text of a text, whitespace, comment or CDATA node.
    const std::string& Value() const { return _value; }
    // The current element is written self-closing (<a/>): no content and no end element follows.
    bool IsEmptyElement() const { return _empty; }
    int Depth() const { return _depth; }
    std::optional<std::string> GetAttribute(const std::string& name) const;

    // Skips whitespace, comments, processing instructions, the declaration and the document
    // type; stops on an element, an end element, text or the end. Returns the node type.
    XmlNodeType MoveToContent();
    // True when, after MoveToContent, the reader is on a start element (of that name).
    bool IsStartElement();
    bool IsStartElement(const std::string& name);

    // After MoveToContent: requires a start element (of that name) and steps past it.
    void ReadStartElement();
    void ReadStartElement(const std::string& name);
    // After MoveToContent: requires an end element and steps past it.
    void ReadEndElement();
    // On a start element: the element's text content (text, CDATA and whitespace joined;
    // comments passed over), leaving the reader after its end. A child element is an error.
    std::string ReadElementContentAsString();
    // Reads on until a start element with this name; false at the end of the document.
    bool ReadToFollowing(const std::string& name);
    // Steps over the current node and, for an element, everything inside it.
    void Skip();

    int LineNumber() const;
    int LinePosition() const;
    // An XmlError for the current position.
    [[noreturn]] void Fail(const std::string& message) const;

private:
    void Load();

    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::string _text;
    XmlNodeType _type = XmlNodeType::None;
    std::string _name, _localName, _value;
    bool _empty = false;
    bool _eof = false;
    int _depth = 0;
};

class XmlWriter {
public:
    // Writes to memory; `indent` puts each element on its own line.
    explicit XmlWriter(bool indent = false);
    ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // The <?xml version="1.0" encoding="utf-8"?> declaration; optional.
    void StartDocument();
    void EndDocument();
    void StartElement(const std::string& name);
    // Closes the innermost element; one with no content is written self-closing.
    void EndElement();
    // Closes the innermost element with a full end tag, even when it is empty.
    void FullEndElement();
    void WriteAttribute(const std::string& name, const std::string& value);
    // Text content, escaped. Text that XML cannot hold (invalid UTF-8, control characters
    // other than tab, line feed and carriage return): XmlError, nothing written.
    void WriteString(const std::string& text);
    void WriteElementString(const std::string& name, const std::string& text);
    void WriteComment(const std::string& text);

    // Everything written so far (open elements stay open).
    std::string ToString();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The standard XML text of simple values (XML Schema lexical forms).
namespace XmlConvert {
// Shortest text that reads back to the same double; INF, -INF and NaN.
std::string ToString(double value);
std::string ToString(float value);
std::string ToString(std::int64_t value);
std::string ToString(std::int32_t value);
std::string ToString(bool value);
// Surrounding XML whitespace is allowed; anything else that is not the type's form:
// std::invalid_argument (std::out_of_range for integers that do not fit).
double ToDouble(std::string_view text);
float ToSingle(std::string_view text);
std::int64_t ToInt64(std::string_view text);
std::int32_t ToInt32(std::string_view text);
bool ToBoolean(std::string_view text);
}  // namespace XmlConvert

// How one value of a type is written as one element and read back, as a stand-alone XML
// serializer of that type does: <double>1.5</double>, <string>text</string>. Specialised for
// the simple types here; other headers add their own (enumerations by member name).
template <class T, class = void>
struct XmlValue;

namespace detail {
// Reads one element named `element` and returns its text; leaves the reader after it.
std::string ReadValueElement(XmlReader& reader, const char* element);
void WriteValueElement(XmlWriter& writer, const char* element, const std::string& text);
// The parse of `text` by `parse`, with a failure reported as an XmlError at the reader.
template <class F>
auto ParseValue(XmlReader& reader, const char* element, const std::string& text, F parse) {
    try {
        return parse(text);
    } catch (const std::exception&) {
        reader.Fail("'" + Escaped(text) + "' is not a valid " + element + " value");
    }
}
}  // namespace detail

template <>
struct XmlValue<std::string> {
    static constexpr const char* ElementName = "string";
    static void Write(XmlWriter& w, const std::string& v) {
        detail::WriteValueElement(w, ElementName, v);
    }
    static std::string Read(XmlReader& r) { return detail::ReadValueElement(r, ElementName); }
};

#define VANTOR_XML_SIMPLE_VALUE(Type, Element, Parse)                                       \
    template <>                                                                             \
    struct XmlValue<Type> {                                                                 \
        static constexpr const char* ElementName = Element;                                 \
        static void Write(XmlWriter& w, const Type& v) {                                    \
            detail::WriteValueElement(w, ElementName, XmlConvert::ToString(v));             \
        }                                                                                   \
        static Type Read(XmlReader& r) {                                                    \
            auto text = detail::ReadValueElement(r, ElementName);                           \
            return detail::ParseValue(r, ElementName, text,                                 \
                                      [](const std::string& t) { return Type(Parse(t)); }); \
        }                                                                                   \
    };

VANTOR_XML_SIMPLE_VALUE(double, "double", XmlConvert::ToDouble)
VANTOR_XML_SIMPLE_VALUE(float, "float", XmlConvert::ToSingle)
VANTOR_XML_SIMPLE_VALUE(bool, "boolean", XmlConvert::ToBoolean)
VANTOR_XML_SIMPLE_VALUE(std::int64_t, "long", XmlConvert::ToInt64)
VANTOR_XML_SIMPLE_VALUE(std::int32_t, "int", XmlConvert::ToInt32)
#undef VANTOR_XML_SIMPLE_VALUE

}  // namespace engine
