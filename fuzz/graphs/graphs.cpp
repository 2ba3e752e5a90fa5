// The graph reader over any text, with the game's actions known: a graph loads whole or is
// refused with a GraphError (file, line, what); any other exception, a crash or a hang is a
// fault. A loaded graph's states and transitions must all be found again.
#include <cstdint>
#include <string>

#include "engine/fsm/Globals.h"
#include "engine/fsm/Graph.h"
#include "glue/VantorActions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (Zorbit::RegisterActions(), true);
    (void)registered;
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::fsm::Globals::Reset();
    try {
        auto graph = engine::fsm::Graph::Parse(text, "fuzz.graph");
        if (!graph->FindState(graph->start)) __builtin_trap();
        for (const auto& state : graph->states) {
            if (graph->FindState(state.name) != &state) __builtin_trap();
            for (const auto& [event, next] : state.onEvent)
                if (!graph->FindState(next)) __builtin_trap();
        }
    } catch (const engine::fsm::GraphError&) {
    }
    return 0;
}
