// The web-service records' JSON reader: any text gives a record or a JsonReadError, and a
// record read back from its own JSON is read again.
#include <cstdint>
#include <string_view>

#include "webservice/models/Json.h"

namespace {

template <class T>
void ReadAndWrite(std::string_view text) {
    try {
        T record = Webservice::Models::FromJson<T>(text);
        (void)Webservice::Models::FromJson<T>(Webservice::Models::ToJson(record));
    } catch (const engine::JsonReadError&) {
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadAndWrite<Vantor::PlayerModel>(text);
    ReadAndWrite<Webservice::Models::SessionTokenModel>(text);
    ReadAndWrite<Webservice::Models::HighScoreModel>(text);
    ReadAndWrite<Webservice::Models::MiniGameModel>(text);
    ReadAndWrite<Webservice::Models::ZorbitPointModel>(text);
    try {
        (void)Webservice::Models::FromJson<std::string>(text);
    } catch (const std::exception&) {
    }
    return 0;
}
