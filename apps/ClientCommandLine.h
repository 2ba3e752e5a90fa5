#pragma once
// The client's command line: its options, --help with the front ends, the scenario language,
// the environment and the files, and what each exit status means.
#include <cstdint>
#include <optional>
#include <string>

#include "apps/WindowLoop.h"

namespace apps {

struct ClientCommandLine {
    std::string dataDir;
    double seconds = -1;  // of real time; negative: no limit (the tour: 60 s)
    bool tour = false;
    std::optional<std::uint32_t> seed;
    PlayOptions play;
};

// Parses the command line into `out`; an exit status when the program should end here (0 after
// --help or --version, the usage error with the reason on standard error).
std::optional<int> ParseClientCommandLine(int argc, char** argv, ClientCommandLine& out);

}  // namespace apps
