// The XML reader over any bytes: every node visited, attributes asked for, values of the simple
// types read; malformed input ends in an XmlError or another exception, never worse.
#include "engine/net/Xml.h"

#include <cstdint>
#include <string>

using engine::XmlReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        XmlReader r(text);
        int nodes = 0;
        while (r.Read() && ++nodes < 100000) {
            (void)r.GetAttribute("name");
            (void)r.Value().size();
        }
    } catch (const std::exception&) {
    }
    try {
        XmlReader r(text);
        while (r.MoveToContent() != engine::XmlNodeType::None) {
            if (r.IsStartElement("double")) {
                (void)engine::XmlValue<double>::Read(r);
            } else if (r.IsStartElement("string")) {
                (void)engine::XmlValue<std::string>::Read(r);
            } else if (r.IsStartElement()) {
                (void)r.ReadElementContentAsString();
            } else {
                r.Skip();
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
