#pragma once
// Runs one of the programs to its end and keeps what it printed, for tests of the command lines.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
    int ExitCode = -1;  // -1: killed by a signal (or not started)
    std::string Out;
    std::string Err;
};

// `environment`: variables to set (a value) or to remove (none), over this process's own.
// Standard input is empty. The program is killed after `timeoutSeconds`, a safety net only.
ProgramRun RunProgram(const std::filesystem::path& exe, const std::vector<std::string>& args,
                      const std::map<std::string, std::optional<std::string>>& environment = {},
                      double timeoutSeconds = 60);

}  // namespace testing_support
