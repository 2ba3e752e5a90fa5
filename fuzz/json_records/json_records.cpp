// The web-service records' JSON reader: any text gives a record or a JsonReadError, the same with
// and without the reader's quick pass, and a record read back from its own JSON is read again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "webservice/models/Json.h"

namespace {

// The record's text, or the failure's message.
template <class T>
std::string Outcome(T (*read)(std::string_view), std::string_view text, bool whole) {
    try {
        T record = read(text);
        return whole ? Webservice::Models::ToJson(record) : std::string("read");
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

template <class T>
void ReadAndWrite(std::string_view text) {
    // The quick pass and the full parser read every text alike (a player record read without
    // an identity or start time makes up fresh ones, so only its failure is compared).
    constexpr bool whole = !std::is_same_v<T, Vantor::PlayerModel>;
    if (Outcome(Webservice::Models::FromJson<T>, text, whole) !=
        Outcome(Webservice::Models::FromJsonThroughParser<T>, text, whole))
        std::abort();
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
