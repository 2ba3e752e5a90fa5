// A space object read from JSON (a store file or a template): an object or an exception, and an
// object read is written and read again.
#include <cstdint>
#include <string_view>

#include "world/SpaceObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        SpaceObject o = UtilityMethods::ReadFromJSON<SpaceObject>(text);
        (void)UtilityMethods::ReadFromJSON<SpaceObject>(ToJson(o));
    } catch (const std::exception&) {
    }
    return 0;
}
