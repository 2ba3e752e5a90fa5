#pragma once
// The game's own state-machine actions, which reach the web-service client and the current
// player. RegisterActions adds them by name to the graphs' action types (call it before loading
// graphs that use them; calling it again changes nothing).
#include <string>

namespace Zorbit {

void RegisterActions();

class GetVantorUsername {
public:
    // Made once per run from the time of first use: SHA-256 of the tick count's decimal text,
    // in Base64 (44 characters). The guest's multiplayer name differs between runs by it.
    static const std::string& networkNameHash();
};

}  // namespace Zorbit
