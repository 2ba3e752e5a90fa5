// IOController's look-ups of outside information: the script file, the public address and a
// place's coordinates. Each waits for its answer; every server is a setting, and an empty one
// makes its look-up fail at once.
#include <charconv>
#include <cmath>

#include "engine/core/FloatText.h"
#include "engine/core/Log.h"
#include "engine/net/Fetch.h"
#include "engine/net/Xml.h"
#include "engine/store/Settings.h"
#include "storage/IOController.h"

engine::net::FetchLimits IOController::LookupLimits;

namespace {
// The look-ups trust what the client's web requests trust.
const std::string& CaFile() {
    return engine::Settings::Current().CaFile;
}
}  // namespace

std::optional<std::vector<std::string>> IOController::OpenScriptFileFromFTP() {
    std::string server = engine::Settings::Current().FtpServer;
    if (server.empty()) return std::nullopt;
    while (!server.empty() && server.back() == '/') server.pop_back();
    auto answer = engine::net::Fetch(server + "/Player/script.txt", LookupLimits, CaFile());
    if (!answer.Ok) {
        engine::Log::Warning("The script file couldn't be downloaded: " +
                             engine::Escaped(answer.Error));
        return std::nullopt;
    }
    // Lines end at "\n", "\r\n" or "\r"; a last line break starts no empty line.
    std::vector<std::string> lines;
    const std::string& text = answer.Body;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::optional<std::string> IOController::GetPublicIP() {
    const std::string& url = engine::Settings::Current().AddressEchoUrl;
    if (!url.empty()) {
        auto answer = engine::net::Fetch(url, LookupLimits, CaFile());
        if (answer.Ok) {
            const std::string& text = answer.Body;
            auto i = text.find("Address: ");
            auto j = text.rfind("</body>");
            if (i != std::string::npos && j != std::string::npos && j >= i + 9)
                return text.substr(i + 9, j - (i + 9));
        }
    }
    Online = false;
    return std::nullopt;
}

namespace {
// A coordinate as the service writes it: "." as the decimal point, whatever the device's format.
std::optional<double> Coordinate(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    auto last = text.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    double value = 0;
    auto [p, ec] = engine::NumberFromChars(begin, end, value);
    if (ec != std::errc() || p != end || !std::isfinite(value)) return std::nullopt;
    return value;
}
}  // namespace

std::array<double, 2> IOController::FindCoordinates(const std::string& pCity,
                                                    const std::string& pCountry) {
    std::array<double, 2> result{0, 0};
    std::string origin = engine::Settings::Current().GeocodingUrl;
    if (origin.empty()) return result;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    auto answer = engine::net::Fetch(
        origin + "/maps/api/geocode/xml?address=" + engine::net::PercentEncode(pCity) + "," +
            engine::net::PercentEncode(pCountry) + "&sensor=false",
        LookupLimits, CaFile());
    if (!answer.Ok) return result;
    try {
        engine::XmlReader reader(answer.Body);
        if (!reader.ReadToFollowing("location") || reader.IsEmptyElement()) return result;
        int depth = reader.Depth();
        bool advance = true;
        while (!advance || reader.Read()) {
            advance = true;
            if (reader.Depth() <= depth) break;  // the end of "location"
            if (reader.NodeType() != engine::XmlNodeType::Element) continue;
            bool lat = reader.Name() == "lat";
            if (!lat && reader.Name() != "lng") continue;
            auto value = Coordinate(reader.ReadElementContentAsString());
            if (!value) break;
            result[lat ? 0 : 1] = *value;
            advance = false;  // already on the node after the element
        }
    } catch (const engine::XmlError&) {
        // What was read before the fault is kept.
    }
    return result;
}
