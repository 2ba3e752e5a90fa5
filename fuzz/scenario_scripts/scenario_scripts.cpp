// The scenario reader over any text: a script is read whole or refused with a ScenarioError
// naming its line; any other exception, a crash or a hang is a fault.
#include <cstdint>
#include <string>

#include "apps/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& step : apps::ParseScenario(text))
            if (step.line <= 0 || step.verb.empty()) __builtin_trap();
    } catch (const apps::ScenarioError&) {
    }
    return 0;
}
