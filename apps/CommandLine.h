#pragma once
// What both programs' command lines share: --version (the project's version), --log-level
// (also VANTOR_LOG_LEVEL), and the exit status 2 for a usage error.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/Log.h"

namespace apps {

// Exit status for a command line or a configuration the program can't run with.
constexpr int USAGE_ERROR = 2;

inline void AddCommonOptions(CLI::App& app, const std::string& program) {
    app.set_version_flag("--version", program + " " + VANTOR_VERSION);
    app.add_option_function<std::string>(
           "--log-level",
           [](const std::string& name) {
               engine::Log::SetThreshold(*engine::Log::ParseLevel(name));
               // The service the client starts logs from the same level.
               ::setenv("VANTOR_LOG_LEVEL", name.c_str(), 1);
           },
           "Lowest level of the lines logged: info, warning or error (default info)")
        ->envname("VANTOR_LOG_LEVEL")
        ->check(CLI::IsMember({"info", "warning", "error"}));
}

// Parses the command line; an exit status when the program should end here (0 after --help or
// --version, USAGE_ERROR with the reason on standard error).
inline std::optional<int> Parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return status == 0 ? 0 : USAGE_ERROR;
    }
    return std::nullopt;
}

}  // namespace apps
