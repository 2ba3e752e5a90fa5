#pragma once
// A hash dictionary that also writes itself to XML and reads itself back, for members of records
// stored as XML. Inside the dictionary's own element, one entry after another:
//
//   <item><key><Action>Build</Action></key><value><double>10</double></value></item>
//
// keys and values each as one element in the standard XML form of their type. As the root of a
// document the dictionary's element is "dictionary"; as a member it takes the member's name.
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/net/Xml.h"
#include "world/Enumerations.h"

// Game enumerations in XML: an element named after the enumeration holding the member name.
// Numbers are not accepted here, as the standard XML form of an enumeration has none.
template <engine::NamedEnum E>
struct engine::XmlValue<E, void> {
    static constexpr const char* ElementName = engine::EnumInfo<E>::TypeName.data();
    static void Write(XmlWriter& w, const E& v) {
        std::string_view name = Enumerations::NameOf(v);
        if (name.empty())
            throw XmlError("cannot write " + std::string(engine::EnumInfo<E>::TypeName) +
                           " value " + std::to_string(static_cast<std::int32_t>(v)) +
                           ": it has no member name");
        w.WriteElementString(std::string(engine::EnumInfo<E>::TypeName), std::string(name));
    }
    static E Read(XmlReader& r) {
        const std::string type(engine::EnumInfo<E>::TypeName);
        auto text = detail::ReadValueElement(r, type.c_str());
        for (std::size_t i = 0; i < engine::EnumInfo<E>::Count; ++i)
            if (engine::EnumInfo<E>::NameList[i] == text) return static_cast<E>(i);
        r.Fail("'" + text + "' is not a valid " + type + " value");
    }
};

// Adding a key that is already present.
class DuplicateKeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

template <class TKey, class TValue>
class SerializableDictionary : public std::unordered_map<TKey, TValue> {
public:
    using Base = std::unordered_map<TKey, TValue>;
    using Base::Base;

    static constexpr const char* ROOT_ELEMENT = "dictionary";

    // Adds a new entry; a key already present is a DuplicateKeyError and changes nothing.
    void Add(const TKey& key, const TValue& value) {
        if (!this->emplace(key, value).second)
            throw DuplicateKeyError("an entry with the same key is already present");
    }

    // No schema is offered.
    std::nullptr_t GetSchema() const { return nullptr; }

    // The entries, in the dictionary's enumeration order; the caller writes the dictionary's own
    // start and end element.
    void WriteXml(engine::XmlWriter& writer) const {
        for (const auto& [key, value] : *this) {
            writer.StartElement("item");
            writer.StartElement("key");
            engine::XmlValue<TKey>::Write(writer, key);
            writer.EndElement();
            writer.StartElement("value");
            engine::XmlValue<TValue>::Write(writer, value);
            writer.EndElement();
            writer.EndElement();
        }
    }

    // With the reader on the dictionary's start element: adds the entries it holds to those
    // already present and leaves the reader after its end. An element out of place is an
    // XmlError, a key already present a DuplicateKeyError; entries read before either stay.
    void ReadXml(engine::XmlReader& reader) {
        if (reader.MoveToContent() != engine::XmlNodeType::Element)
            reader.Fail("expected the dictionary's start element, found " +
                        std::string(engine::ToString(reader.NodeType())));
        const bool wasEmpty = reader.IsEmptyElement();
        reader.Read();
        if (wasEmpty) return;
        // Whitespace and comments between entries (and before the first) are passed over.
        while (reader.MoveToContent() != engine::XmlNodeType::EndElement) {
            reader.ReadStartElement("item");
            reader.ReadStartElement("key");
            TKey key = engine::XmlValue<TKey>::Read(reader);
            reader.ReadEndElement();
            reader.ReadStartElement("value");
            TValue value = engine::XmlValue<TValue>::Read(reader);
            reader.ReadEndElement();
            if (this->count(key))
                throw DuplicateKeyError("an entry with the same key is already present (line " +
                                        std::to_string(reader.LineNumber()) + ", column " +
                                        std::to_string(reader.LinePosition()) + ")");
            this->emplace(std::move(key), std::move(value));
            reader.ReadEndElement();
        }
        reader.ReadEndElement();
    }

    // A whole document: the declaration, then <dictionary> holding the entries.
    std::string ToXmlDocument(bool indent = false) const {
        engine::XmlWriter writer(indent);
        writer.StartDocument();
        writer.StartElement(ROOT_ELEMENT);
        WriteXml(writer);
        writer.EndElement();
        writer.EndDocument();
        return writer.ToString();
    }

    // Reads a document written by ToXmlDocument into this dictionary (adding to what is there).
    void ReadXmlDocument(std::string xml) {
        engine::XmlReader reader(std::move(xml));
        if (reader.MoveToContent() != engine::XmlNodeType::Element || reader.Name() != ROOT_ELEMENT)
            reader.Fail(std::string("expected element '") + ROOT_ELEMENT + "'");
        ReadXml(reader);
    }
};
