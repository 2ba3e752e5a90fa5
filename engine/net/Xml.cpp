/*
 * Reads XML as a forward-only sequence of nodes, writes it into a memory buffer, and converts
 * simple values to and from their XML text, using libxml2 for the parsing and writing. The reader
 * keeps one current node: Read asks the parser for the next one, Load copies it into the members,
 * and the other moving methods are built on Read. Its methods named for an element leave it on the
 * node after what they consumed, so they can be called one after another. The writer checks text
 * before handing it to libxml2, and its calls must come in document order, ending with ToString.
 * Faults in XML become XmlError, while unusable value texts become std::invalid_argument or
 * std::out_of_range.
 */
#include "engine/net/Xml.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "engine/core/DecimalText.h"
#include "engine/core/FloatText.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::string Where(const std::string& message, int line, int column) {
    if (line <= 0) return message;
    return message + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

// libxml2 returns null for a name or value that a node does not have; building a std::string from
// null would be undefined, so null becomes an empty text.
const char* Str(const xmlChar* s) {
    return s ? reinterpret_cast<const char*>(s) : "";
}
// The pointer is borrowed: it holds only while `s` lives unchanged, and libxml2 reads it up to the
// first zero byte.
const xmlChar* X(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// The function-local static makes the set-up run once, even if several threads create their first
// reader or writer together.
void InitOnce() {
    static const bool done = [] {
        xmlInitParser();
        return true;
    }();
    (void)done;
}

// Text that an XML 1.0 document can hold: well-formed UTF-8 of allowed characters.
bool IsXmlText(std::string_view s) {
    // Each turn decodes one character starting at `i`. For example E2 82 AC has a three-byte lead:
    // 2, then 0x82, then 0x20AC, which is allowed, and `i` moves on by 3. An empty text passes.
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp;
        int len;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, len = 4;
        } else {
            // A continuation byte (0x80 to 0xBF) cannot start a character, nor can 0xF8 and above.
            return false;
        }
        // The text ends in the middle of a character; this test also keeps the loop below inside
        // the view.
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to
        // 0, below 0x80, and is refused.
        static const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len]) return false;  // overlong form
        // Leaves out zero and the other control characters except tab, line feed and carriage
        // return, the surrogates D800 to DFFF, FFFE and FFFF, and what four bytes can express
        // beyond 10FFFF.
        bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                       (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!allowed) return false;
        i += len;
    }
    return true;
}

// Node kinds without a counterpart here become Other, which MoveToContent passes over and
// ReadElementContentAsString refuses.
XmlNodeType MapType(int t) {
    switch (t) {
        case XML_READER_TYPE_NONE:
            return XmlNodeType::None;
        case XML_READER_TYPE_ELEMENT:
            return XmlNodeType::Element;
        case XML_READER_TYPE_END_ELEMENT:
            return XmlNodeType::EndElement;
        case XML_READER_TYPE_TEXT:
            return XmlNodeType::Text;
        case XML_READER_TYPE_CDATA:
            return XmlNodeType::CData;
        case XML_READER_TYPE_WHITESPACE:
            return XmlNodeType::Whitespace;
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            return XmlNodeType::SignificantWhitespace;
        case XML_READER_TYPE_COMMENT:
            return XmlNodeType::Comment;
        case XML_READER_TYPE_PROCESSING_INSTRUCTION:
            return XmlNodeType::ProcessingInstruction;
        case XML_READER_TYPE_XML_DECLARATION:
            return XmlNodeType::XmlDeclaration;
        case XML_READER_TYPE_DOCUMENT_TYPE:
            return XmlNodeType::DocumentType;
        case XML_READER_TYPE_ENTITY_REFERENCE:
            return XmlNodeType::EntityReference;
        default:
            return XmlNodeType::Other;
    }
}

}  // namespace

// The position goes both into the text of what() and into the fields, so a caller can use it
// without parsing the message.
XmlError::XmlError(const std::string& message, int line, int column)
    : std::runtime_error(Where(message, line, column)), _line(line), _column(column) {}

// Gives the names used in the reader's error messages. The return after the switch covers a value
// outside the enumeration.
std::string_view ToString(XmlNodeType type) {
    switch (type) {
        case XmlNodeType::None:
            return "None";
        case XmlNodeType::Element:
            return "Element";
        case XmlNodeType::EndElement:
            return "EndElement";
        case XmlNodeType::Text:
            return "Text";
        case XmlNodeType::CData:
            return "CDATA";
        case XmlNodeType::Whitespace:
            return "Whitespace";
        case XmlNodeType::SignificantWhitespace:
            return "SignificantWhitespace";
        case XmlNodeType::Comment:
            return "Comment";
        case XmlNodeType::ProcessingInstruction:
            return "ProcessingInstruction";
        case XmlNodeType::XmlDeclaration:
            return "XmlDeclaration";
        case XmlNodeType::DocumentType:
            return "DocumentType";
        case XmlNodeType::EntityReference:
            return "EntityReference";
        case XmlNodeType::Other:
            return "Other";
    }
    return "Other";
}

// ---------------------------------------------------------------------------------------------
// Reader

struct XmlReader::Impl {
    // Most bytes handed over per call. If the parser asks for at least this much each time, a text
    // of 150 bytes arrives as 64, 64 and 22.
    static constexpr int PIECE = 64;
    xmlTextReaderPtr reader = nullptr;
    // A view of the reader's own `_text`, which must stay in place and unchanged as long as the
    // parser may ask for more.
    std::string_view text;
    std::size_t offset = 0;

    // libxml2's read callback. `offset` never passes the end of the text, so once all is handed
    // over `n` is 0, which tells the parser that the input has ended.
    static int ReadPiece(void* arg, char* buffer, int len) {
        auto* self = static_cast<Impl*>(arg);
        std::size_t n =
            std::min<std::size_t>({static_cast<std::size_t>(len), static_cast<std::size_t>(PIECE),
                                   self->text.size() - self->offset});
        std::memcpy(buffer, self->text.data() + self->offset, n);
        self->offset += n;
        return static_cast<int>(n);
    }
    std::string error;
    int errorLine = 0, errorColumn = 0;

    // Keeps the first real error, since later ones are often only its consequences; warnings are
    // dropped. Nothing is thrown here, because an exception must not pass through libxml2's C
    // code: Read throws after the parser has returned.
    static void OnError(void* arg, xmlErrorPtr e) {
        auto* self = static_cast<Impl*>(arg);
        if (!e || e->level == XML_ERR_WARNING || !self->error.empty()) return;
        self->error = e->message ? e->message : "malformed XML";
        // libxml2 ends its messages with a line break, which would split the text from the
        // position that Where appends.
        while (!self->error.empty() && (self->error.back() == '\n' || self->error.back() == ' '))
            self->error.pop_back();
        self->errorLine = e->line;
        // For parser errors libxml2 puts the column into `int2`.
        self->errorColumn = e->int2;
    }
};

XmlReader::XmlReader(std::string text) : _impl(std::make_unique<Impl>()), _text(std::move(text)) {
    InitOnce();
    // Must be set before the parser is created, which may call ReadPiece at once. It views the
    // member, not the parameter, whose content has been moved away.
    _impl->text = _text;
    // No network, no external DTD, no entity substitution: a document cannot reach outside.
    int options = XML_PARSE_NONET;
    // Fed in small pieces through a read callback, so that the parser runs only a little ahead
    // of the cursor: a fault late in the text surfaces when the reader gets there, after the
    // nodes before it have been read.
    _impl->reader =
        xmlReaderForIO(&Impl::ReadPiece, nullptr, _impl.get(), nullptr, "UTF-8", options);
    if (!_impl->reader) throw XmlError("cannot create an XML reader");
    xmlTextReaderSetStructuredErrorHandler(_impl->reader, &Impl::OnError, _impl.get());
}

// The parser goes first: its callbacks point into `_impl`, which is destroyed only after this body
// has run.
XmlReader::~XmlReader() {
    if (_impl && _impl->reader) xmlFreeTextReader(_impl->reader);
}

// Moves to the next node; false means the document has ended, and further calls keep returning
// false. A fault throws once and also sets `_eof`, so the parser is not asked to go on after it.
bool XmlReader::Read() {
    if (_eof) return false;
    int rc = xmlTextReaderRead(_impl->reader);
    if (rc < 0) {
        // The recorded place of the error is preferred; the parser's current place serves only
        // when no error line was recorded.
        int line = _impl->errorLine ? _impl->errorLine : LineNumber();
        int column = _impl->errorLine ? _impl->errorColumn : LinePosition();
        std::string message = _impl->error.empty() ? "malformed XML" : _impl->error;
        _type = XmlNodeType::None;
        _eof = true;
        throw XmlError(message, line, column);
    }
    if (rc == 0) {
        _eof = true;
        _type = XmlNodeType::None;
        _name.clear(), _localName.clear(), _value.clear();
        _empty = false;
        _depth = 0;
        return false;
    }
    Load();
    return true;
}

// Copies the node out of libxml2, whose strings are valid only until the next read. Elements and
// their ends have names and no value; other nodes get a value and no name.
void XmlReader::Load() {
    auto* r = _impl->reader;
    _type = MapType(xmlTextReaderNodeType(r));
    _depth = xmlTextReaderDepth(r);
    // A self-closing element is not followed by an EndElement node, so whoever waits for one has
    // to look at this flag first.
    _empty = _type == XmlNodeType::Element && xmlTextReaderIsEmptyElement(r) == 1;
    if (_type == XmlNodeType::Element || _type == XmlNodeType::EndElement) {
        // The name as written, prefix included: for x:item `_name` is "x:item" and `_localName` is
        // "item".
        _name = Str(xmlTextReaderConstName(r));
        _localName = Str(xmlTextReaderConstLocalName(r));
        _value.clear();
    } else {
        _name.clear(), _localName.clear();
        _value = Str(xmlTextReaderConstValue(r));
    }
}

// A missing attribute gives nullopt, one that is present but empty gives an empty string. libxml2
// allocates the value for the caller, hence the copy and xmlFree.
std::optional<std::string> XmlReader::GetAttribute(const std::string& name) const {
    if (_type != XmlNodeType::Element) return std::nullopt;
    xmlChar* v = xmlTextReaderGetAttribute(_impl->reader, X(name));
    if (!v) return std::nullopt;
    std::string out = Str(v);
    xmlFree(v);
    return out;
}

// Stays put if the current node is already content; otherwise passes over white space, comments,
// processing instructions, the declaration and the document type. Returns None at the end of the
// document.
XmlNodeType XmlReader::MoveToContent() {
    if (_type == XmlNodeType::None && !_eof) Read();
    while (!_eof) {
        switch (_type) {
            case XmlNodeType::Element:
            case XmlNodeType::EndElement:
            case XmlNodeType::Text:
            case XmlNodeType::CData:
            case XmlNodeType::EntityReference:
                return _type;
            default:
                Read();
        }
    }
    return _type;
}

bool XmlReader::IsStartElement() {
    return MoveToContent() == XmlNodeType::Element;
}

// The call on the left must run first: it may move the reader, and `_name` then belongs to the
// node reached.
bool XmlReader::IsStartElement(const std::string& name) {
    return IsStartElement() && _name == name;
}

// Steps inside the element, or past it entirely if it is self-closing; in that case no
// ReadEndElement may follow for it.
void XmlReader::ReadStartElement() {
    if (MoveToContent() != XmlNodeType::Element)
        Fail(std::string("expected a start element, found ") + std::string(ToString(_type)) +
             (_name.empty() ? "" : " '" + _name + "'"));
    Read();
}

void XmlReader::ReadStartElement(const std::string& name) {
    if (MoveToContent() != XmlNodeType::Element)
        Fail("expected element '" + engine::Escaped(name) + "', found " +
             std::string(ToString(_type)) + (_name.empty() ? "" : " '" + _name + "'"));
    if (_name != name)
        Fail("expected element '" + engine::Escaped(name) + "', found element '" +
             engine::Escaped(_name) + "'");
    Read();
}

void XmlReader::ReadEndElement() {
    if (MoveToContent() != XmlNodeType::EndElement)
        Fail("expected an end element, found " + std::string(ToString(_type)) +
             (_name.empty() ? "" : " '" + _name + "'"));
    Read();
}

// Joins the text pieces up to the end tag and leaves the reader after it. Comments and processing
// instructions do not break the text: "ab", a comment and "cd" give "abcd". A child element is an
// error, so the first EndElement met is this element's own.
std::string XmlReader::ReadElementContentAsString() {
    if (MoveToContent() != XmlNodeType::Element)
        Fail("expected an element with text content, found " + std::string(ToString(_type)));
    if (_empty) {
        Read();
        return {};
    }
    // Kept for the messages, because the next Read overwrites `_name`.
    std::string element = _name;
    std::string out;
    Read();
    while (true) {
        // At the end the type is None, which the default case would refuse too; this names the
        // real cause.
        if (_eof) Fail("the document ends inside element '" + engine::Escaped(element) + "'");
        switch (_type) {
            case XmlNodeType::Text:
            case XmlNodeType::CData:
            case XmlNodeType::Whitespace:
            case XmlNodeType::SignificantWhitespace:
                out += _value;
                Read();
                break;
            case XmlNodeType::Comment:
            case XmlNodeType::ProcessingInstruction:
                Read();
                break;
            case XmlNodeType::EndElement:
                Read();
                return out;
            default:
                // Fail always throws; if it returned, the loop would meet the same node again
                // without end.
                Fail("element '" + engine::Escaped(element) + "' holds " +
                     std::string(ToString(_type)) + (_name.empty() ? "" : " '" + _name + "'") +
                     " where text was expected");
        }
    }
}

// Reads before it compares, so the current element never matches itself. The search goes through
// the rest of the document at any depth, and a failed one uses it up.
bool XmlReader::ReadToFollowing(const std::string& name) {
    while (Read())
        if (_type == XmlNodeType::Element && _name == name) return true;
    return false;
}

// Passes the current node with all its content. Before the first Read it only moves onto the first
// node.
void XmlReader::Skip() {
    if (_type == XmlNodeType::None && !_eof) {
        Read();
        return;
    }
    if (_type != XmlNodeType::Element || _empty) {
        Read();
        return;
    }
    // An end tag has the depth of its start tag, so for an element at depth 1 the ends of its
    // children, at depth 2 or more, do not stop the loop, even under the same name.
    int depth = _depth;
    while (Read())
        if (_type == XmlNodeType::EndElement && _depth == depth) break;
    // Steps from the end tag to the node after it; if the document ran out in the loop, `_eof`
    // makes this do nothing.
    Read();
}

// This is the parser's place, not the node's start: since the parser runs a little ahead, it can
// lie beyond the current node.
int XmlReader::LineNumber() const {
    return xmlTextReaderGetParserLineNumber(_impl->reader);
}
int XmlReader::LinePosition() const {
    return xmlTextReaderGetParserColumnNumber(_impl->reader);
}

void XmlReader::Fail(const std::string& message) const {
    throw XmlError(message, LineNumber(), LinePosition());
}

// ---------------------------------------------------------------------------------------------
// Writer

struct XmlWriter::Impl {
    // Owned here separately: freeing the writer does not free the buffer it writes into.
    xmlBufferPtr buffer = nullptr;
    xmlTextWriterPtr writer = nullptr;
};

namespace {
// libxml2's writer functions return a negative number on failure, for example when a call does not
// fit the current place in the document.
void Check(int rc, const char* what) {
    if (rc < 0) throw XmlError(std::string("XML writer: cannot ") + what);
}
// Done before libxml2 sees the text, so a refused one leaves the output untouched. As zero bytes
// are refused too, the text cannot be cut short on its way through X.
void CheckText(const std::string& text, const char* what) {
    if (!IsXmlText(text))
        throw XmlError(std::string("XML writer: ") + what + " holds characters XML cannot carry");
}
}  // namespace

XmlWriter::XmlWriter(bool indent) : _impl(std::make_unique<Impl>()) {
    InitOnce();
    _impl->buffer = xmlBufferCreate();
    if (!_impl->buffer) throw XmlError("cannot create an XML buffer");
    _impl->writer = xmlNewTextWriterMemory(_impl->buffer, 0);
    if (!_impl->writer) {
        // The destructor does not run when a constructor throws, so the buffer is released by
        // hand.
        xmlBufferFree(_impl->buffer);
        throw XmlError("cannot create an XML writer");
    }
    if (indent) {
        xmlTextWriterSetIndent(_impl->writer, 1);
        xmlTextWriterSetIndentString(_impl->writer, reinterpret_cast<const xmlChar*>("  "));
    }
}

XmlWriter::~XmlWriter() {
    // The writer may still flush into the buffer while it is freed, so the buffer must go last.
    if (_impl->writer) xmlFreeTextWriter(_impl->writer);
    if (_impl->buffer) xmlBufferFree(_impl->buffer);
}

void XmlWriter::StartDocument() {
    Check(xmlTextWriterStartDocument(_impl->writer, "1.0", "utf-8", nullptr), "start the document");
}
// Also closes the elements that are still open.
void XmlWriter::EndDocument() {
    Check(xmlTextWriterEndDocument(_impl->writer), "end the document");
}

void XmlWriter::StartElement(const std::string& name) {
    CheckText(name, "an element name");
    Check(xmlTextWriterStartElement(_impl->writer, X(name)), "start an element");
}

// An element without content gets the short self-closing form; FullEndElement writes a separate
// end tag in that case as well.
void XmlWriter::EndElement() {
    Check(xmlTextWriterEndElement(_impl->writer), "end an element");
}
void XmlWriter::FullEndElement() {
    Check(xmlTextWriterFullEndElement(_impl->writer), "end an element");
}

// Only possible after StartElement and before any content of that element; later the start tag is
// closed and libxml2 reports a failure.
void XmlWriter::WriteAttribute(const std::string& name, const std::string& value) {
    CheckText(name, "an attribute name");
    CheckText(value, "an attribute value");
    Check(xmlTextWriterWriteAttribute(_impl->writer, X(name), X(value)), "write an attribute");
}

void XmlWriter::WriteString(const std::string& text) {
    CheckText(text, "a text");
    // Even an empty text would close the start tag. Returning here lets WriteElementString with no
    // text produce the self-closing form.
    if (text.empty()) return;
    Check(xmlTextWriterWriteString(_impl->writer, X(text)), "write a text");
}

void XmlWriter::WriteElementString(const std::string& name, const std::string& text) {
    StartElement(name);
    WriteString(text);
    EndElement();
}

void XmlWriter::WriteComment(const std::string& text) {
    CheckText(text, "a comment");
    // XML forbids both inside a comment: "a-b" passes, while "a--b" and "a-" are refused.
    if (text.find("--") != std::string::npos || (!text.empty() && text.back() == '-'))
        throw XmlError("XML writer: a comment cannot hold \"--\" or end with \"-\"");
    Check(xmlTextWriterWriteComment(_impl->writer, X(text)), "write a comment");
}

std::string XmlWriter::ToString() {
    // The writer holds back output of its own, so without the flush the buffer could lack the last
    // part. Elements still open are not closed by this.
    Check(xmlTextWriterFlush(_impl->writer), "flush");
    return std::string(Str(xmlBufferContent(_impl->buffer)),
                       static_cast<std::size_t>(xmlBufferLength(_impl->buffer)));
}

// ---------------------------------------------------------------------------------------------
// Simple values

namespace {

// The special values are spelled as in XML Schema. Zero is handled apart because -0.0 == 0 holds,
// and only signbit can keep its sign.
template <class T>
std::string FloatText(T value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    // The shortest text that reads back as the value, in exponent form from 1E+15.
    return DecimalText(value, 0, 15);
}

// Strips just the four characters XML counts as white space, whatever the locale. The result is a
// view into the caller's text.
std::string_view Trim(std::string_view t) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!t.empty() && ws(t.front())) t.remove_prefix(1);
    while (!t.empty() && ws(t.back())) t.remove_suffix(1);
    return t;
}

// The signless `digits` only serves the check of the first character; `body`, which keeps a minus,
// is what gets converted. " +1.5 " becomes "1.5" for both, while "-.5" has the body "-.5" and the
// digits ".5".
template <class T>
T ParseFloat(std::string_view text, const char* type) {
    auto t = Trim(text);
    // The named values come first, since the check for a leading digit or point below would refuse
    // them.
    if (t == "INF" || t == "+INF") return std::numeric_limits<T>::infinity();
    if (t == "-INF") return -std::numeric_limits<T>::infinity();
    if (t == "NaN") return std::numeric_limits<T>::quiet_NaN();
    std::string_view body = t;
    if (!body.empty() && body.front() == '+') body.remove_prefix(1);
    std::string_view digits = body;
    // One sign at most: "+-1" is no number.
    if (!digits.empty() && digits.front() == '-' && body.size() == t.size())
        digits.remove_prefix(1);
    // Only the decimal forms of XML Schema: no "inf", "nan" or hexadecimal forms.
    if (digits.empty() ||
        !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.'))
        throw std::invalid_argument(std::string("not a valid ") + type + ": '" + std::string(text) +
                                    "'");
    T value{};
    // The conversion must use up the whole body, so text left after the number, as in "1.5x", is
    // refused.
    auto res = engine::NumberFromChars(body.data(), body.data() + body.size(), value);
    if (res.ec != std::errc() || res.ptr != body.data() + body.size())
        throw std::invalid_argument(std::string("not a valid ") + type + ": '" + std::string(text) +
                                    "'");
    return value;
}

}  // namespace

namespace XmlConvert {

std::string ToString(double value) {
    return FloatText(value);
}
// Not widened to double first: 0.1f is to give "0.1", not the longer text that its exact double
// value would need.
std::string ToString(float value) {
    return FloatText(value);
}
std::string ToString(std::int64_t value) {
    return std::to_string(value);
}
std::string ToString(std::int32_t value) {
    return std::to_string(value);
}
std::string ToString(bool value) {
    return value ? "true" : "false";
}

double ToDouble(std::string_view text) {
    return ParseFloat<double>(text, "double");
}
float ToSingle(std::string_view text) {
    return ParseFloat<float>(text, "float");
}

// std::from_chars takes a minus but no plus, so a plus is removed first. A minus after it is
// refused, or "+-5" would pass as -5.
std::int64_t ToInt64(std::string_view text) {
    auto t = Trim(text);
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-')
            throw std::invalid_argument("not a valid integer: '" + std::string(text) + "'");
    }
    std::int64_t value = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), value);
    // Tested before the general check, which would report a number that is too large as invalid.
    if (res.ec == std::errc::result_out_of_range)
        throw std::out_of_range("integer out of range: '" + std::string(text) + "'");
    // Covers an empty text, a lone "+" and leftovers: "12.0" stops at the point and is refused.
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
        throw std::invalid_argument("not a valid integer: '" + std::string(text) + "'");
    return value;
}

// Parsed with 64 bits and then narrowed, so "2147483648" is reported as out of range instead of
// wrapping around.
std::int32_t ToInt32(std::string_view text) {
    auto v = ToInt64(text);
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("integer out of range: '" + std::string(text) + "'");
    return static_cast<std::int32_t>(v);
}

// Takes the four forms of XML Schema and is case-sensitive: "True" throws.
bool ToBoolean(std::string_view text) {
    auto t = Trim(text);
    if (t == "true" || t == "1") return true;
    if (t == "false" || t == "0") return false;
    throw std::invalid_argument("not a valid boolean: '" + std::string(text) + "'");
}

}  // namespace XmlConvert

namespace detail {

// Checks the name before reading, so a wrong element is reported with both names and is not
// consumed. Afterwards the reader stands after the element, ready for the next value.
std::string ReadValueElement(XmlReader& reader, const char* element) {
    if (reader.MoveToContent() != XmlNodeType::Element)
        reader.Fail(std::string("expected element '") + element + "', found " +
                    std::string(ToString(reader.NodeType())));
    if (reader.Name() != element)
        reader.Fail(std::string("expected element '") + element + "', found element '" +
                    reader.Name() + "'");
    return reader.ReadElementContentAsString();
}

// The counterpart of ReadValueElement: an empty text is written as a self-closing element, which
// reads back as an empty string.
void WriteValueElement(XmlWriter& writer, const char* element, const std::string& text) {
    writer.WriteElementString(element, text);
}

}  // namespace detail

}  // namespace engine
