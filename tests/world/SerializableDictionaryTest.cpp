// The dictionary's XML form: entries written and read back, the forms of keys and values, reading
// that adds to what is there, and XML that breaks the form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/net/Xml.h"
#include "world/SerializableDictionary.h"

using engine::XmlError;
using engine::XmlReader;
using engine::XmlWriter;
using Enumerations::Action;

namespace {

using Actions = SerializableDictionary<Action, double>;

// WriteXml writes only the entries, so the caller opens and closes the element around them and is
// free to choose its name.
std::string WriteAs(const Actions& d, const std::string& element) {
    XmlWriter w;
    w.StartElement(element);
    d.WriteXml(w);
    w.EndElement();
    return w.ToString();
}

// ReadXml takes the surrounding element under any name. If it throws, the entries read so far are
// lost with the local dictionary, so tests that check them call ReadXml themselves.
Actions ReadFrom(const std::string& xml) {
    Actions d;
    XmlReader r(xml);
    d.ReadXml(r);
    return d;
}

TEST(SerializableDictionary, WritesItemsWithKeyAndValueElements) {
    Actions one;
    one.Add(Action::Build, 10);
    EXPECT_EQ(WriteAs(one, "Actions"),
              "<Actions><item><key><Action>Build</Action></key><value><double>10</double></value></"
              "item></Actions>");

    Actions two;
    two.Add(Action::Build, 10);
    two.Add(Action::Voyage, 2.5);
    auto xml = WriteAs(two, "dictionary");
    // Only one entry is searched for, which keeps the check independent of the order in which the
    // entries are written.
    EXPECT_NE(
        xml.find(
            "<item><key><Action>Voyage</Action></key><value><double>2.5</double></value></item>"),
        std::string::npos);
    EXPECT_EQ(ReadFrom(xml), two);

    // As a document root the element is "dictionary".
    auto doc = two.ToXmlDocument(true);
    EXPECT_NE(doc.find("<dictionary>"), std::string::npos);
    Actions back;
    back.ReadXmlDocument(doc);
    EXPECT_EQ(back, two);
}

TEST(SerializableDictionary, EmptyDictionaries) {
    EXPECT_EQ(WriteAs(Actions{}, "Actions"), "<Actions/>");
    // Reading a self-closing element adds nothing and leaves the reader after it.
    Actions d;
    // The entry added beforehand shows that reading an empty element does not clear the
    // dictionary.
    d.Add(Action::Idle, 1);
    XmlReader r("<record><Actions/><Next>x</Next></record>");
    r.ReadStartElement("record");
    d.ReadXml(r);
    EXPECT_EQ(d.size(), 1u);
    EXPECT_TRUE(r.IsStartElement("Next"));
    // An element with only whitespace inside holds no entries either.
    EXPECT_TRUE(ReadFrom("<Actions>\n  <!-- none -->\n</Actions>").empty());
}

TEST(SerializableDictionary, DoublesInXmlSchemaForm) {
    const double values[] = {10,       1.5,       -0.25,    1e15, 1.25e-7, 123456789.125,
                             INFINITY, -INFINITY, 0.1 + 0.2};
    // From 1E+15 on, and for very small values, the text has an exponent with a sign and at least
    // two digits. 0.1 + 0.2 needs 17 digits to come back as the same double.
    const char* texts[] = {"10",    "1.5",      "-0.25",
                           "1E+15", "1.25E-07", "123456789.125",
                           "INF",   "-INF",     "0.30000000000000004"};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        Actions d;
        d.Add(Action::Task, values[i]);
        auto xml = WriteAs(d, "Actions");
        EXPECT_NE(xml.find(std::string("<double>") + texts[i] + "</double>"), std::string::npos)
            << xml;
        // The comparison is exact, so the text must hold enough digits to restore every bit of the
        // value.
        EXPECT_EQ(ReadFrom(xml).at(Action::Task), values[i]);
    }
    Actions nan;
    // NaN needs its own check because it never compares equal, not even to itself.
    nan.Add(Action::Task, NAN);
    auto xml = WriteAs(nan, "Actions");
    EXPECT_NE(xml.find("<double>NaN</double>"), std::string::npos);
    EXPECT_TRUE(std::isnan(ReadFrom(xml).at(Action::Task)));
    // Other lexical forms of xs:double read too.
    auto other = ReadFrom(
        "<d><item><key><Action>Idle</Action></key><value><double> 2.5e3 </double></value></item>"
        "<item><key><Action>Build</Action></key><value><double>+.5</double></value></item></d>");
    EXPECT_EQ(other.at(Action::Idle), 2500);
    EXPECT_EQ(other.at(Action::Build), 0.5);
    // Integers take one sign at most, like doubles.
    EXPECT_EQ(engine::XmlConvert::ToInt32(" +7 "), 7);
    EXPECT_EQ(engine::XmlConvert::ToInt64("-7"), -7);
    // A sign with no digits and an empty text are refused as well as double signs.
    for (const char* bad : {"+-1", "--1", "-+1", "+", ""})
        EXPECT_THROW(engine::XmlConvert::ToInt64(bad), std::invalid_argument) << bad;
}

TEST(SerializableDictionary, ReadingAddsAndRefusesRepeatedKeys) {
    const std::string xml =
        "<Actions>\n"
        "  <item><key><Action>Build</Action></key><value><double>10</double></value></item>\n"
        "  <!-- a comment between entries -->\n"
        "  <item>\n    <key><Action>Voyage</Action></key>\n    "
        "<value><double>2.5</double></value>\n  </item>\n"
        "</Actions>";
    Actions d;
    d.Add(Action::Idle, 0);
    {
        XmlReader r(xml);
        d.ReadXml(r);
    }
    // Idle was there before and the XML adds Build and Voyage, which makes three.
    EXPECT_EQ(d.size(), 3u);
    // The same XML again: the first repeated key fails, and nothing is lost.
    XmlReader again(xml);
    // Build is the first entry and is already present, so reading stops there and its old value 10
    // remains.
    EXPECT_THROW(d.ReadXml(again), DuplicateKeyError);
    EXPECT_EQ(d.size(), 3u);
    EXPECT_EQ(d.at(Action::Build), 10);

    const std::string twice =
        "<a><item><key><Action>Task</Action></key><value><double>1</double></value></item>"
        "<item><key><Action>Task</Action></key><value><double>2</double></value></item></a>";
    Actions t;
    XmlReader r(twice);
    EXPECT_THROW(t.ReadXml(r), DuplicateKeyError);
    EXPECT_EQ(t.size(), 1u);
    // Entries go in as they are read: the first Task is stored before the second one fails, so the
    // value stays 1 and is not replaced by 2.
    EXPECT_EQ(t.at(Action::Task), 1);
}

TEST(SerializableDictionary, XmlThatBreaksTheFormFailsAtThatPoint) {
    // A good entry comes before each fault. A size of 1 afterwards shows both that it was kept and
    // that nothing of the broken entry was added.
    const std::string first =
        "<item><key><Action>Build</Action></key><value><double>10</double></value></item>";
    struct Case {
        const char* what;
        std::string xml;
    };
    // With a missing end of item, the key and value of Idle are complete and still not stored, so
    // an entry counts only after its closing tag has been read. An action given as a number fails
    // too, although the parser for SpaceObjectType accepts numbers.
    const Case cases[] = {
        {"another element instead of item", "<a>" + first + "<entry/></a>"},
        {"value before key", "<a>" + first + "<item><value><double>1</double></value></item></a>"},
        {"key element named wrongly",
         "<a>" + first + "<item><key><Enum>Idle</Enum></key></item></a>"},
        {"action that is no member", "<a>" + first +
                                         "<item><key><Action>Launch</Action></"
                                         "key><value><double>1</double></value></item></a>"},
        {"action as a number",
         "<a>" + first +
             "<item><key><Action>1</Action></key><value><double>1</double></value></item></a>"},
        {"value that is no double", "<a>" + first +
                                        "<item><key><Action>Idle</Action></key><value><double>ten</"
                                        "double></value></item></a>"},
        {"value with two signs", "<a>" + first +
                                     "<item><key><Action>Idle</Action></key><value><double>+-1</"
                                     "double></value></item></a>"},
        {"missing value", "<a>" + first + "<item><key><Action>Idle</Action></key></item></a>"},
        {"missing end of item",
         "<a>" + first +
             "<item><key><Action>Idle</Action></key><value><double>1</double></value></a>"},
        {"document ends early",
         "<a>" + first + "<item><key><Action>Idle</Action></key><value><double>1</dou"},
        {"text where an item belongs", "<a>" + first + "stray text</a>"},
        {"element inside a value", "<a>" + first +
                                       "<item><key><Action>Idle</Action></key><value><double>1<b/"
                                       "></double></value></item></a>"},
    };
    for (auto& c : cases) {
        Actions d;
        // The reader is built outside the check, so even a document that is cut short must fail in
        // ReadXml and not in the constructor.
        XmlReader r(c.xml);
        EXPECT_THROW(d.ReadXml(r), XmlError) << c.what;
        EXPECT_EQ(d.size(), 1u) << c.what;  // the entry before the fault stays
    }
    // The error says where.
    try {
        ReadFrom("<a>\n" + first + "\n<entry/></a>");
        // Reached only if nothing was thrown, since a missing error would otherwise skip the
        // checks in the handler.
        FAIL();
    } catch (const XmlError& e) {
        EXPECT_EQ(e.Line(), 3);
        EXPECT_NE(std::string(e.what()).find("item"), std::string::npos);
    }
}

TEST(SerializableDictionary, StringEntriesAndHostileDocuments) {
    SerializableDictionary<std::string, std::string> d;
    d.Add("a<b>&\"c'", "M\u00FCnchen \u2014 \u5B87\u5B99");
    d.Add("empty", "");
    // An XML parser turns a literal CR LF into a single LF, so the carriage return survives only
    // if it is written as a character reference.
    d.Add("lines", "one\ntwo\r\nthree\ttab");
    SerializableDictionary<std::string, std::string> back;
    back.ReadXmlDocument(d.ToXmlDocument());
    EXPECT_EQ(back, d);

    // Text XML cannot carry is refused when written, not turned into a file that can't be read.
    SerializableDictionary<std::string, std::string> bad;
    // XML 1.0 does not allow this control character, not even as a character reference.
    bad.Add("bell", "\x07");
    EXPECT_THROW(bad.ToXmlDocument(), XmlError);
    SerializableDictionary<std::string, std::string> notUtf8;
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue one.
    notUtf8.Add("k", "\xC3\x28");
    EXPECT_THROW(notUtf8.ToXmlDocument(), XmlError);

    // An external entity is never fetched: the reference is an error, not the file's text.
    SerializableDictionary<std::string, std::string> x;
    EXPECT_THROW(
        x.ReadXmlDocument(
            "<?xml version=\"1.0\"?><!DOCTYPE dictionary [<!ENTITY e SYSTEM "
            "\"file:///etc/hostname\">]>"
            "<dictionary><item><key><string>&e;</string></key><value><string>v</string></value>"
            "</item></dictionary>"),
        XmlError);
    // The fault lies in the key of the first entry, so nothing has been added.
    EXPECT_TRUE(x.empty());
    EXPECT_THROW(x.ReadXmlDocument("not xml at all"), XmlError);
    // Unlike ReadXml, which takes any element name, reading a whole document requires the root to
    // be "dictionary".
    EXPECT_THROW(x.ReadXmlDocument("<other/>"), XmlError);
}

TEST(XmlReader, CursorOperations) {
    XmlReader r(
        "<?xml version=\"1.0\"?>\n<!-- c --><root a=\"1\">\n <x>t<![CDATA[<u>]]></x><y/>\n</root>");
    // The XML declaration and the comment are passed over on the way to the root element.
    EXPECT_TRUE(r.IsStartElement("root"));
    EXPECT_EQ(r.GetAttribute("a"), "1");
    EXPECT_EQ(r.GetAttribute("b"), std::nullopt);
    r.ReadStartElement("root");
    // Plain text and CDATA are joined into one string. The call also skips the white space before
    // x and leaves the reader after its end tag.
    EXPECT_EQ(r.ReadElementContentAsString(), "t<u>");
    EXPECT_TRUE(r.IsStartElement("y"));
    EXPECT_TRUE(r.IsEmptyElement());
    // A self-closing element has no end tag of its own, so Skip moves past it and the next
    // ReadEndElement closes root.
    r.Skip();
    r.ReadEndElement();
    EXPECT_EQ(r.MoveToContent(), engine::XmlNodeType::None);
    EXPECT_TRUE(r.Eof());

    XmlReader f("<a><b><c>deep</c></b><target k=\"v\"/></a>");
    // The search goes through nested elements and is not limited to the children of the current
    // one.
    ASSERT_TRUE(f.ReadToFollowing("target"));
    EXPECT_EQ(f.GetAttribute("k"), "v");
    // The search begins after the current element, so the target just found is not found again.
    EXPECT_FALSE(f.ReadToFollowing("target"));
}

}  // namespace
