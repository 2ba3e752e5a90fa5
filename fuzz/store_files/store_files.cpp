// The local store's readers over any file content: the length-prefixed string files, the
// player record, the index's entries and the names they may give files.
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/StoreFiles.h"
#include "webservice/models/Json.h"
#include "world/SpaceObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        std::string text = storage::DecodeLengthPrefixed(bytes);
        (void)UtilityMethods::ReadFromJSON<SpaceObject>(text);
    } catch (const std::exception&) {
    }
    try {
        (void)Webservice::Models::FromJson<Vantor::PlayerModel>(bytes);
    } catch (const std::exception&) {
    }
    // The index: ";"-separated ids, each checked before it names a file.
    std::size_t from = 0;
    while (from <= bytes.size()) {
        std::size_t end = bytes.find(';', from);
        std::string_view piece =
            bytes.substr(from, end == std::string_view::npos ? end : end - from);
        if (storage::IsSafeObjectId(piece)) (void)storage::SafeFolderName(piece);
        if (end == std::string_view::npos) break;
        from = end + 1;
    }
    try {
        (void)storage::SafeFolderName(bytes);
    } catch (const std::exception&) {
    }
    auto half = bytes.size() / 2;
    (void)storage::RemoveEvery(bytes.substr(0, half), bytes.substr(half, 3));
    return 0;
}
